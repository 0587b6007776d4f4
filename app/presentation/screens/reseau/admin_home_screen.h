#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/reseau/app_acteur_reseau.h"
#include "app/data/models/reseau/app_admin_monitoring.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"
#include "platform/values/valeur.h"

class PuceChoix;
class QLabel;
class QProgressBar;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class VueListeCartes;
struct EntreeMenuAdministration;
template <typename T> class ModeleListe;

// The operators' start screen at /admin ("Administration Talvo"). "— Accès restreint —" ("etatAdmin") for
// any other profile. For an operator: the collapsible indicators ("indicateursGlobaux", cards
// "indicateur_<n>"), "Réseau commercial" with the menu button ("menuAdministration", its menu
// "menuEntrees" built at each opening, one action per key), the type chips ("filtreTous", "filtre_<type>"),
// the error line ("erreurAdmin"), the busy bar ("occupation"), the pending withdrawals ("titreRetraits",
// "listeRetraits": "approuver" and "rejeter" per row), the live actors ("listeActeurs", "aucunActeur";
// "basculerStatut" per row) and "Se déconnecter" ("seDeconnecter"). The four operator dialogs run from the
// menu; their calls share the busy flag and the error line.
class AdminHomeScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdminHomeScreen)

public:
    explicit AdminHomeScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~AdminHomeScreen() override;

    struct LigneRetrait {
        Carte retrait;
        QString secondeLigne;
        bool occupe = false;
        friend bool operator==(const LigneRetrait&, const LigneRetrait&) = default;
    };
    struct LigneActeur {
        AppActeurReseau acteur;
        bool occupe = false;
        friend bool operator==(const LigneActeur&, const LigneActeur&) = default;
    };

private:
    void construire(Lecteur& l);
    void montrerEtat(const QString& texte);
    void demarrer();
    void construireContenu();
    QCoro::Task<> _chargerIndicateurs();
    QCoro::Task<> _chargerRetraitsEnAttente();
    QCoro::Task<> _changerStatut(AppActeurReseau acteur);
    QCoro::Task<> _validerRejeterRetrait(Carte retrait, bool approuver);
    QWidget* _indicateurCarte(const QString& libelle, const QString& valeur, int rang, QWidget* parent);
    QCoro::Task<> _creerActeur();
    QCoro::Task<> _crediterBonus();
    QCoro::Task<> _associerBoutiqueDealer();
    QCoro::Task<> _retirerCorrectifAdmin();
    // The common run of a confirmed dialog: busy, the call, the success message or the error line.
    QCoro::Task<> executerOperation(std::function<QCoro::Task<>()> appel,
                                    QString succes,
                                    std::function<QString(std::exception_ptr)> messageEchec);
    void ouvrirMenu();
    void choisirEntree(const EntreeMenuAdministration& entree);
    void definirOccupe(bool occupe);
    void definirErreur(const QString& texte);
    void afficherIndicateurs();
    void afficherRetraits();
    void afficherActeurs();
    QWidget* ligneRetrait(const LigneRetrait& ligne, QWidget* parent);
    QWidget* ligneActeur(const LigneActeur& ligne, QWidget* parent);

    bool m_demarre = false;
    bool m_supraAdmin = false;
    bool m_occupe = false;
    std::optional<QString> m_erreurTexte;
    std::optional<QString> m_filtreType;
    QList<Carte> m_retraits;
    bool m_retraitsEnChargement = true;
    std::optional<AppIndicateursGlobaux> m_indicateurs;
    QList<AppActeurReseau> m_acteurs;
    Abonnement m_abonnementActeurs;

    QStackedLayout* m_pages = nullptr;
    QLabel* m_etat = nullptr;
    QWidget* m_blocIndicateurs = nullptr;
    QVBoxLayout* m_cartesIndicateurs = nullptr;
    QToolButton* m_boutonMenu = nullptr;
    QList<PuceChoix*> m_puces;
    QLabel* m_erreur = nullptr;
    QProgressBar* m_occupation = nullptr;
    QLabel* m_titreRetraits = nullptr;
    ModeleListe<LigneRetrait>* m_modeleRetraits = nullptr;
    VueListeCartes* m_listeRetraits = nullptr;
    QLabel* m_aucunActeur = nullptr;
    ModeleListe<LigneActeur>* m_modeleActeurs = nullptr;
    VueListeCartes* m_listeActeurs = nullptr;
};
