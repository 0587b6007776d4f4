#pragma once

#include <any>
#include <exception>
#include <functional>
#include <optional>

#include <QPointer>
#include <QString>

#include "app/data/models/session/app_user_profile.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"
#include "platform/ui/barre_message.h"

class BarreApplication;
class QPushButton;
class QVBoxLayout;

// The frame of a list screen over the active shop's records: the title bar, a body that shows the loading
// page, "— Accès restreint —" ("accesRestreint") without the right to see, the empty text when the shop
// has none, or the search over the cards; the add button at the bottom right, when it is named. The
// screen calls partie() at the end of its own constructor: its construire() reads lireAcces(), then
// recherchePour().
class EcranListeBoutique : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EcranListeBoutique)

public:
    struct Textes {
        QString nomEcran;       // "emplacementsListScreen"
        QString titre;          // "Emplacements"
        QString nomAjout;       // "boutonAjouterEmplacement", none for a list without one
        QString bulleAjout;     // "Nouvel emplacement"
        QString routeAjout;     // "/emplacements/nouveau"
        QString module;         // of the permissions
        QString permissionVoir; // "voir_emplacements"
        QString vide;           // "Aucun emplacement."
        QString nomVide;        // "aucunEmplacement"
        QString invite;         // "Rechercher un emplacement..."
        QString nomRecherche;   // "rechercheEmplacements"
    };

    ~EcranListeBoutique() override;

    bool ouvertureEnCours() const { return m_ouvertureEnCours; }

protected:
    EcranListeBoutique(Conteneur& conteneur, Textes textes, QWidget* parent);

    struct Acces {
        QString boutique;
        std::optional<AppUserProfile> profil;
        std::function<bool(const QString&)> permis;
    };
    // The shop and the rights; nothing, with the loading page or the restriction shown, when the list
    // is not to be read.
    std::optional<Acces> lireAcces(Lecteur& l);

    // The search to fill with lignes; nothing, with the loading page or the empty text shown, when
    // there are none to show. A new shop gives a new search.
    template <typename T>
    ListSearchField* recherchePour(const std::optional<QList<T>>& lignes, const QString& boutique)
    {
        if (!lignes) {
            afficherChargement();
            return nullptr;
        }
        if (lignes->isEmpty()) {
            afficherVide();
            return nullptr;
        }
        return recherche(boutique);
    }

    BarreApplication* barre() const { return m_barre; }
    ListSearchField* rechercheCourante() const { return m_recherche; }
    QPushButton* boutonAjout() const { return m_ajouter; } // null without one

    // Opens the record id that lire() finds, at route, once at a time; texteIntrouvable when it is not
    // there. A failed read shows nothing, or goes on to the caller with relancer.
    template <typename T>
    QCoro::Task<> ouvrirTrouve(std::function<QCoro::Task<QList<T>>()> lire,
                               QString id,
                               QString route,
                               QString texteIntrouvable,
                               bool relancer);

private:
    void cacherAjout();
    void afficherChargement();
    void afficherVide();
    ListSearchField* recherche(const QString& boutique);
    void remplacerCorps(QWidget* corps);
    void pousser(const QString& route, std::any argument);

    Textes m_textes;
    BarreApplication* m_barre = nullptr;
    QVBoxLayout* m_zoneCorps = nullptr;
    QPushButton* m_ajouter = nullptr;
    QPointer<QWidget> m_corps;
    QPointer<ListSearchField> m_recherche;
    std::optional<QString> m_boutiqueListe;
    bool m_ouvertureEnCours = false;
};

template <typename T>
QCoro::Task<> EcranListeBoutique::ouvrirTrouve(std::function<QCoro::Task<QList<T>>()> lire,
                                               QString id,
                                               QString route,
                                               QString texteIntrouvable,
                                               bool relancer)
{
    if (m_ouvertureEnCours)
        co_return;
    QPointer<EcranListeBoutique> moi(this);
    m_ouvertureEnCours = true;
    std::optional<T> trouve;
    std::exception_ptr erreur;
    try {
        QCoro::Task<QList<T>> lecture = lire();
        const QList<T> elements = co_await std::move(lecture);
        for (const T& element : elements) {
            if (element.id == id) {
                trouve = element;
                break;
            }
        }
    } catch (...) {
        erreur = std::current_exception();
    }
    if (!moi)
        co_return;
    m_ouvertureEnCours = false;
    if (erreur) {
        if (relancer)
            std::rethrow_exception(erreur);
        co_return;
    }
    if (!trouve) {
        afficherMessage(this, texteIntrouvable, BarreMessage::Genre::Info, 4000);
        co_return;
    }
    pousser(route, std::any(*trouve));
}
