#pragma once

#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/forfaits/app_forfait.h"
#include "app/data/repositories/forfaits/forfait_repository.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"

class QVBoxLayout;

// The administrators' plan assignment: "Boutique" ("choixBoutique"), "Forfait" ("choixForfait"), the
// count held back by targeting ("nonProposes"), "Début : " ("debut"), "Fin" ("fin"), the messages
// ("erreurAssignation", "succesAssignation"), "Assigner" ("assigner"), then the chosen shop's add-ons
// ("ajouterAddon", rows "addon_<n>" with "retirer") live. "— Accès restreint —" ("etatAssignation") for
// every profile but the administrators; a failed read of the shops shows "Erreur : " and "Réessayer".
class AssignerForfaitScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AssignerForfaitScreen)

public:
    explicit AssignerForfaitScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~AssignerForfaitScreen() override;

private:
    enum class Page { chargement, etat, formulaire };

    void afficher();
    QWidget* formulaire(QWidget* parent);
    void ajouterAddons(QVBoxLayout* colonne, QWidget* parent);
    const BoutiqueAssignable* boutiqueChoisie() const;
    QList<AppForfait> forfaitsOfferts(int* retenus) const;
    void choisirBoutique(const QString& id);
    void suivreBoutique();
    QCoro::Task<> chargerBoutiques();
    QCoro::Task<> choisirDebut();
    QCoro::Task<> choisirFin();
    QCoro::Task<> assigner();
    QCoro::Task<> ajouterAddon();
    QCoro::Task<> retirerAddon(Carte element);

    Page m_page = Page::chargement;
    QString m_texteEtat;
    bool m_reessayer = false;
    std::optional<QString> m_uid;
    QList<BoutiqueAssignable> m_boutiques;
    bool m_boutiquesLues = false;
    bool m_lectureEnCours = false;
    QList<AppForfait> m_forfaits;
    QList<AppAddonForfait> m_addons;
    std::optional<QString> m_boutiqueId;
    std::optional<QString> m_forfaitId;
    QDateTime m_debut;
    std::optional<QDateTime> m_fin;
    bool m_occupe = false;
    std::optional<QString> m_erreur;
    std::optional<QString> m_succes;
    // The chosen shop's addons_actifs, exactly as read; none until its first snapshot.
    std::optional<QList<Carte>> m_addonsBoutique;
    Abonnement m_suiviBoutique;

    QVBoxLayout* m_colonne = nullptr;
    QPointer<QWidget> m_corps;
};
