#pragma once

#include <memory>

#include <QCoroTask>
#include <QDialog>

#include "app/data/models/reseau/app_mouvements_plateforme.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class PrimaryButton;
class PuceChoix;
class QLabel;
class QStackedLayout;
template <typename T> class HistoriqueRepliable;

// The super-administrator account at /admin/compte-supra-admin, for both operators ("— Accès restreint —"
// in "etatCompte" otherwise): the live balances ("soldeCredits", "soldeWallet"), "Créer de la monnaie"
// ("creerMonnaie", without action while busy), the error line ("erreurCompte", kept until replaced) and the
// collapsible history ("historique"), whose live query ("listeMouvements" or "aucunMouvement") runs only
// while it is open.
class CompteSupraAdminScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompteSupraAdminScreen)

public:
    explicit CompteSupraAdminScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~CompteSupraAdminScreen() override;

    // The kind's label, raw when unknown.
    static QString libelleType(const QString& type);
    // "Ovami" or "Crédit Talvo", then the target, the notes and the date (d/M/yyyy) when present.
    static QString secondeLigne(const AppMouvementCompteSupraAdmin& mouvement);

private:
    void construire(Lecteur& l);
    QCoro::Task<> _creerMonnaie();
    void afficher();
    static QWidget* ligne(const AppMouvementCompteSupraAdmin& mouvement, QWidget* parent);

    bool m_suivi = false;
    bool m_occupe = false;
    std::optional<QString> m_erreur;
    SoldesSupraAdmin m_soldes;
    Abonnement m_abonnementCompte;

    QStackedLayout* m_pages = nullptr;
    QLabel* m_etat = nullptr;
    QLabel* m_soldeCredits = nullptr;
    QLabel* m_soldeWallet = nullptr;
    PrimaryButton* m_creer = nullptr;
    QLabel* m_messageErreur = nullptr;
    std::unique_ptr<HistoriqueRepliable<AppMouvementCompteSupraAdmin>> m_historique;
};

// "Créer de la monnaie": the balance ("choixCredits" chosen at first, "choixWallet"), "champMontant",
// "champNote" and "erreurDialogue"; "Créer" checks the amount then the note.
class DialogueCreerMonnaie final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueCreerMonnaie)

public:
    explicit DialogueCreerMonnaie(QWidget* parent = nullptr);

    Nombre montant() const { return m_montant; }
    const QString& soldeConcerne() const { return m_solde; }
    QString notes() const;

private:
    void choisir(const QString& solde);
    void confirmer();

    QString m_solde = QStringLiteral("credits_talvo");
    Nombre m_montant;
    PuceChoix* m_credits = nullptr;
    PuceChoix* m_wallet = nullptr;
    AppTextField* m_champMontant = nullptr;
    AppTextField* m_note = nullptr;
    QLabel* m_erreur = nullptr;
};
