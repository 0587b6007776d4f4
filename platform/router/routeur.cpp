/*
 * Runs navigations one at a time over a stack of screens. A location is first resolved through the
 * redirect, then its screen is built, the stack is changed, and observers are told if the location
 * differs. Each operation that changes the stack goes through executer, which queues those
 * requested while another is running. The stack entries and the host widget change together, and a
 * page without a route has no state, so the current location is read from the nearest routed entry
 * below it.
 */
#include "platform/router/routeur.h"

#include <QDebug>
#include <QLabel>
#include <QStackedWidget>

namespace
{
// Ends a redirect that keeps pointing elsewhere; the last location reached is then shown, with a
// warning.
constexpr int limiteRedirections = 10;
}

Routeur::Routeur(std::vector<Route> routes,
                 QString emplacementInitial,
                 Redirection redirection,
                 QObject* parent)
    : QObject(parent)
    , m_routes(std::move(routes))
    , m_initial(std::move(emplacementInitial))
    , m_redirection(std::move(redirection))
    , m_hote(new QStackedWidget)
{
    m_hote->setObjectName(QStringLiteral("hoteRouteur"));
}

Routeur::~Routeur()
{
    // The subscriptions call back into this object, so they stop before the rest is torn down.
    m_abonnements.clear();
    // A parent widget owns the host once it has been placed in one; the pointer is null if that
    // parent has already deleted it.
    if (m_hote && !m_hote->parent()) {
        delete m_hote.data();
    }
}

QStackedWidget* Routeur::hote() const
{
    return m_hote;
}

void Routeur::demarrer()
{
    // go and push set this flag too, so a navigation made before the start is not overwritten by
    // the initial location.
    if (m_demarre) {
        return;
    }
    m_demarre = true;
    go(m_initial);
}

EtatNavigation Routeur::etatPour(const QString& emplacement, std::any extra) const
{
    EtatNavigation e;
    e.emplacement = cheminDe(emplacement);
    e.extra = std::move(extra);
    if (auto c = trouverRoute(m_routes, e.emplacement)) {
        e.parametres = c->parametres;
        e.portail = m_routes[static_cast<size_t>(c->indexRoute)].portail;
    }
    return e;
}

EtatNavigation Routeur::resoudre(const QString& emplacement, std::any extra) const
{
    EtatNavigation e = etatPour(emplacement, std::move(extra));
    if (!m_redirection) {
        return e;
    }
    for (int i = 0; i < limiteRedirections; ++i) {
        const std::optional<QString> autre = m_redirection(e);
        // Only the paths are compared: an answer that differs from the current location by its
        // query alone counts as staying.
        if (!autre || cheminDe(*autre) == e.emplacement) {
            return e;
        }
        e = etatPour(*autre, {}); // a redirection drops the extra object
    }
    qWarning() << "Routeur : trop de redirections, arrêt sur" << e.emplacement;
    return e;
}

// The first matching route builds the screen, and the envelope wraps it if the route is gated. The
// unknown-page builder serves only when no route matches; a route that yields no widget goes
// straight to the text label.
QWidget* Routeur::construire(const EtatNavigation& etat)
{
    QWidget* ecran = nullptr;
    if (auto c = trouverRoute(m_routes, etat.emplacement)) {
        const Route& route = m_routes[static_cast<size_t>(c->indexRoute)];
        ecran = route.construire ? route.construire(etat) : nullptr;
        if (ecran && route.portail && m_enveloppe) {
            ecran = m_enveloppe(ecran, etat);
        }
    } else if (m_inconnue) {
        ecran = m_inconnue(etat);
    }
    if (!ecran) {
        auto* texte = new QLabel(QStringLiteral("Page introuvable : %1").arg(etat.emplacement));
        texte->setObjectName(QStringLiteral("pageIntrouvable"));
        texte->setAlignment(Qt::AlignCenter);
        ecran = texte;
    }
    return ecran;
}

void Routeur::empiler(std::optional<EtatNavigation> etat, QWidget* ecran)
{
    m_hote->addWidget(ecran);
    // QStackedWidget switches by itself only for its first widget, so the new one is made current
    // explicitly.
    m_hote->setCurrentWidget(ecran);
    m_pile.push_back(Entree{std::move(etat), ecran});
    emit pileChangee();
}

void Routeur::viderPile()
{
    for (auto& e : m_pile) {
        if (e.ecran) {
            // removeWidget neither hides nor deletes the screen, which remains a child of the
            // host, so both are done here.
            m_hote->removeWidget(e.ecran);
            e.ecran->hide();
            e.ecran->deleteLater(); // a screen may be navigating from its own slot
        }
    }
    m_pile.clear();
}

void Routeur::executer(std::function<void()> operation)
{
    // A builder or a redirect that navigates: its navigation runs after the current one.
    if (m_enNavigation) {
        m_enAttente.push_back(std::move(operation));
        return;
    }
    m_enNavigation = true;
    operation();
    while (!m_enAttente.empty()) {
        // Taken out of the queue before it runs, because the operation may itself add to the queue
        // and move its elements.
        auto suivante = m_enAttente.front();
        m_enAttente.erase(m_enAttente.begin());
        suivante();
    }
    m_enNavigation = false;
}

void Routeur::signalerSiChange(const QString& avant)
{
    const QString apres = emplacement();
    if (apres != avant) {
        m_emplacements.emettre(apres);
        emit emplacementChange(apres);
    }
}

void Routeur::go(const QString& emplacement, std::any extra)
{
    m_demarre = true;
    executer([this, emplacement, extra = std::move(extra)]() mutable {
        // Read when the operation runs, not when it is requested: a queued navigation must compare
        // with the location left by those before it.
        const QString avant = this->emplacement();
        EtatNavigation etat = resoudre(emplacement, std::move(extra));
        QWidget* ecran = construire(etat);
        // The new screen is built first, so a redirect or builder that asks for the current state
        // still sees the old stack.
        viderPile();
        empiler(std::move(etat), ecran);
        signalerSiChange(avant);
    });
}

void Routeur::push(const QString& emplacement, std::any extra)
{
    m_demarre = true;
    executer([this, emplacement, extra = std::move(extra)]() mutable {
        const QString avant = this->emplacement();
        EtatNavigation etat = resoudre(emplacement, std::move(extra));
        // The state is copied rather than moved: argument evaluation order is unspecified, and a
        // move could empty it before construire reads it.
        empiler(etat, construire(etat));
        signalerSiChange(avant);
    });
}

void Routeur::pushPage(QWidget* page)
{
    // With no state, the page leaves the current location unchanged and no location change is
    // signalled.
    executer([this, page]() { empiler(std::nullopt, page); });
}

void Routeur::pop()
{
    executer([this]() {
        // The bottom screen is never popped, so back() below has an entry to show.
        if (m_pile.size() <= 1) {
            return;
        }
        const QString avant = emplacement();
        Entree haut = m_pile.back();
        m_pile.pop_back();
        if (haut.ecran) {
            m_hote->removeWidget(haut.ecran);
            haut.ecran->hide();
            haut.ecran->deleteLater();
        }
        if (m_pile.back().ecran) {
            m_hote->setCurrentWidget(m_pile.back().ecran);
        }
        emit pileChangee();
        signalerSiChange(avant);
    });
}

bool Routeur::peutRevenir() const
{
    return m_pile.size() > 1;
}

const EtatNavigation* Routeur::etatCourant() const
{
    for (auto it = m_pile.rbegin(); it != m_pile.rend(); ++it) {
        if (it->etat) {
            // Points into the stack, so it is valid only until the next change of the stack.
            return &*it->etat;
        }
    }
    return nullptr;
}

QString Routeur::emplacement() const
{
    const EtatNavigation* e = etatCourant();
    return e ? e->emplacement : QString();
}

QWidget* Routeur::ecranCourant() const
{
    return m_pile.empty() ? nullptr : m_pile.back().ecran.data();
}

Flux<QString> Routeur::fluxEmplacement() const
{
    // The stream may be listened to after the router is gone; it then gives no initial value.
    QPointer<const Routeur> moi(this);
    Flux<QString> changements = m_emplacements.flux();
    return Flux<QString>([moi, changements](Flux<QString>::Observateur o) {
        if (moi && moi->etatCourant()) {
            o.valeur(moi->emplacement());
        }
        return changements.ecouter(o.valeur, o.erreur, o.fin);
    });
}

void Routeur::rafraichir()
{
    executer([this]() {
        const EtatNavigation* e = etatCourant();
        if (!e || !m_redirection) {
            return;
        }
        const std::optional<QString> autre = m_redirection(*e);
        if (autre && cheminDe(*autre) != e->emplacement) {
            const QString cible = *autre;
            // Placed ahead of the waiting navigations, so they apply to the stack the redirect
            // leaves. The loop in executer runs it right after this operation. For example, with A
            // waiting, the queue becomes the redirect, then A.
            m_enAttente.insert(m_enAttente.begin(), [this, cible]() {
                const QString avant = emplacement();
                EtatNavigation etat = resoudre(cible, {});
                QWidget* ecran = construire(etat);
                viderPile();
                empiler(std::move(etat), ecran);
                signalerSiChange(avant);
            });
        }
    });
}
