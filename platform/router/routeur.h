#pragma once

// Declarative router: a table of routes matched first to last, a redirect run before every navigation
// and whenever one of the signals it listens to fires, a navigation stack shown in a QStackedWidget.
//
//     Routeur r({{"/login", [](const EtatNavigation&) { return new LoginScreen; }},
//                {"/vente/nouvelle", construireVente, /*portail*/ true},
//                {"/vente/:venteId", [](const EtatNavigation& e) { return new
//                VenteDetail(e.parametre("venteId")); }}},
//               "/login", redirection);
//     r.rafraichirSur(&profileRefresh, &ProfileRouterRefresh::changed);
//     layout->addWidget(r.hote());
//     r.demarrer();
//     r.go("/dashboard");                    // replaces the stack
//     r.push("/vente/nouvelle", AppDevis{}); // on top, with an extra object
//     r.pushPage(new PendingOpsScreen);      // a page without a route; pop() returns
//
// Ownership: the router owns the screens it built (they are children of the host). The host belongs to
// the router until it is put in a parent widget, which then owns it.

#include <any>
#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>

#include "platform/router/route.h"
#include "platform/state/flux.h"

class QStackedWidget;
class QWidget;

// One entry of the route table. motif: segments separated by "/", each literal or ":nom".
struct Route {
    QString motif;
    std::function<QWidget*(const EtatNavigation&)> construire;
    bool portail = false; // for the application (the active-shop gate)
};

class Routeur final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Routeur)

public:
    // The location to go to instead, or none to stay.
    using Redirection = std::function<std::optional<QString>(const EtatNavigation&)>;
    // Wraps the screen of a gated route (the application's active-shop gate).
    using EnveloppePortail = std::function<QWidget*(QWidget* ecran, const EtatNavigation&)>;

    Routeur(std::vector<Route> routes,
            QString emplacementInitial,
            Redirection redirection = {},
            QObject* parent = nullptr);
    ~Routeur() override;

    QStackedWidget* hote() const;
    // Shows the initial location (through the redirect). Navigations before it start the router too.
    void demarrer();

    void go(const QString& emplacement, std::any extra = {});
    void push(const QString& emplacement, std::any extra = {});
    // A page without a route, on top of the current screen; takes it over.
    void pushPage(QWidget* page);
    void pop();
    bool peutRevenir() const;

    // The current location: that of the topmost routed entry (pushed pages have none).
    QString emplacement() const;
    // The state of the current location (none before the start).
    const EtatNavigation* etatCourant() const;
    QWidget* ecranCourant() const;
    int profondeur() const { return static_cast<int>(m_pile.size()); }
    // The current location, then each change: a value views can watch.
    Flux<QString> fluxEmplacement() const;

    // Runs the redirect again on the current location, and goes where it says.
    void rafraichir();
    template <typename Emetteur, typename Signal> void rafraichirSur(Emetteur* emetteur, Signal signal)
    {
        connect(emetteur, signal, this, [this]() { rafraichir(); });
    }
    template <typename F> void rafraichirSurFlux(const F& flux)
    {
        m_abonnements.push_back(flux.ecouter([this](const auto&) { rafraichir(); }));
    }

    void definirEnveloppePortail(EnveloppePortail enveloppe) { m_enveloppe = std::move(enveloppe); }
    // What is shown for a location that matches no route (a plain text by default).
    void definirPageInconnue(std::function<QWidget*(const EtatNavigation&)> page)
    {
        m_inconnue = std::move(page);
    }
    const std::vector<Route>& routes() const { return m_routes; }

signals:
    void emplacementChange(const QString& emplacement);
    // A screen or page was put on top of the stack or taken off it (ecranCourant() is the new top).
    void pileChangee();

private:
    struct Entree {
        std::optional<EtatNavigation> etat; // none for a page without a route
        QPointer<QWidget> ecran;
    };

    EtatNavigation etatPour(const QString& emplacement, std::any extra) const;
    EtatNavigation resoudre(const QString& emplacement, std::any extra) const;
    QWidget* construire(const EtatNavigation& etat);
    void empiler(std::optional<EtatNavigation> etat, QWidget* ecran);
    void viderPile();
    void executer(std::function<void()> operation);
    void signalerSiChange(const QString& avant);

    std::vector<Route> m_routes;
    QString m_initial;
    Redirection m_redirection;
    EnveloppePortail m_enveloppe;
    std::function<QWidget*(const EtatNavigation&)> m_inconnue;
    QPointer<QStackedWidget> m_hote;
    std::vector<Entree> m_pile;
    bool m_demarre = false;
    bool m_enNavigation = false;
    std::vector<std::function<void()>> m_enAttente;
    Emetteur<QString> m_emplacements;
    std::vector<Abonnement> m_abonnements; // last: stopped first
};
