#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/forfaits/app_dette_credit_talvo.h"
#include "app/data/models/reseau/app_acteur_reseau.h"
#include "app/data/models/reseau/app_mouvements_reseau.h"
#include "app/data/repositories/reseau/reseau_repository.h"
#include "platform/economie/app_config_frais.h"
#include "platform/state/etat_async.h"
#include "platform/state/vue_observatrice.h"

class CreditBoutiqueReseau;
class QVBoxLayout;

// The network actor's home at /reseau ("Espace réseau"): "— Accès restreint —" ("etatReseau") for any
// other profile, a busy page until the actor's document arrives; then, live, the welcome video, the name
// ("nomActeur"), the position ("positionActeur"), the id with "copierIdentifiant", the debt banner
// ("banniereDette") and tile ("tuileDettes"), the balances ("soldeOvami", "soldeCredit") with
// "demanderRetrait", "convertirCredit", "crediterBoutique" and "montantMinimum", the referral block
// ("genererCode", or "codeParrain" with "copierCode" and "partagerCode"), "Mon réseau" with "creerEnfant",
// the error line ("erreurReseau"), both histories, the sponsored shops ("boutique_<id>"), the children
// ("enfant_<id>": "crediterEnfant", "transfererCredit"), the busy bar ("occupation") and the links
// ("mesCollaborateurs", "baremeEnVigueur", "mentionsLegales", "seDeconnecter"). One operation runs at a
// time; the page shows its effects through its live sources only.
class ReseauHomeScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReseauHomeScreen)

public:
    explicit ReseauHomeScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    struct Etat {
        AppActeurReseau acteur;
        FraisReseau frais;
        AppConfigFrais bonus;
        EtatAsync<QList<AppDetteCreditTalvo>> dettes;
        QList<AppActeurReseau> enfants;
        QList<AppBoutiqueRecherchee> boutiques;
        QList<AppMouvementWallet> mouvementsWallet;
        QList<AppMouvementCreditTalvoReseau> mouvementsCredit;
    };

    void construire(Lecteur& l);
    void montrerEtat(QWidget* etat);
    void afficher();
    QWidget* contenu(QWidget* parent);
    void ajouterEntete(QVBoxLayout* colonne, QWidget* p);
    void ajouterDettes(QVBoxLayout* colonne, QWidget* p, bool tuile);
    void ajouterSoldes(QVBoxLayout* colonne, QWidget* p);
    void ajouterParrainage(QVBoxLayout* colonne, QWidget* p);
    void ajouterReseau(QVBoxLayout* colonne, QWidget* p);
    void ajouterLiens(QVBoxLayout* colonne, QWidget* p);
    QWidget* ligneEnfant(const AppActeurReseau& enfant, QWidget* parent);
    void pousser(const QString& route);

    QCoro::Task<> lireSeuilMinimum();
    // The common run of a confirmed operation: busy, the error cleared, the call (giving its success
    // message), then the message for 4 seconds or the error line.
    QCoro::Task<> executerOperation(std::function<QCoro::Task<QString>()> appel,
                                    std::function<QString(std::exception_ptr)> messageEchec);
    QCoro::Task<> _creerEnfant();
    QCoro::Task<> _transfererCreditTalvo(AppActeurReseau enfant);
    QCoro::Task<> _crediterEnfant(AppActeurReseau enfant);
    QCoro::Task<> _convertirEnCreditTalvo();
    QCoro::Task<> _demanderRetrait();
    QCoro::Task<> _crediterBoutique();
    QCoro::Task<> _genererCodeParrain();
    QCoro::Task<> seDeconnecter();

    std::optional<Etat> m_etat;
    bool m_occupe = false;
    std::optional<QString> m_erreur;
    std::optional<Nombre> m_seuilMinimum;
    // Keeps the shop credit's operation key across attempts.
    std::shared_ptr<CreditBoutiqueReseau> m_creditBoutique;
    // The histories opened by the user, kept across rebuilds.
    bool m_historiqueOvamiOuvert = false;
    bool m_historiqueCreditOuvert = false;

    QVBoxLayout* m_zoneCorps = nullptr;
    QPointer<QWidget> m_corps;
    QPointer<QWidget> m_page;
    QVBoxLayout* m_colonnePage = nullptr;
    QPointer<QWidget> m_contenu;
};
