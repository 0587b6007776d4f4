/*
 * Shows two live platform balances with their movements, and lets an operator create money through
 * a dialog. The screen keeps its state in m_soldes, m_occupe and m_erreur, and afficher() is the
 * one place that copies it to the balances, the button and the error line, so a change to any of
 * them must be followed by a call to it. The button starts _creerMonnaie(), which waits for
 * DialogueCreerMonnaie, takes its validated values and sends them to the repository. That path
 * does not touch the balances itself: they change when the subscription made in construire()
 * delivers new ones.
 */
#include "app/presentation/screens/reseau/compte_supra_admin_screen.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/providers/acces_operateur.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/reseau/admin_monitoring_repository.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/providers/reseau/admin_monitoring_repository_provider.h"
#include "app/presentation/screens/reseau/elements_compte_plateforme.h"
#include "app/presentation/screens/reseau/historique_repliable.h"
#include "app/presentation/screens/reseau/textes_credit_boutique.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"

namespace
{

QLabel* grandChiffre(const QString& nom, QWidget* parent)
{
    return texteEcran(QStringLiteral("0"), nom, AppTextStyles::titre(), parent);
}

} // namespace

CompteSupraAdminScreen::CompteSupraAdminScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("compteSupraAdminScreen"));
    const PagesCompte pages = pagesCompte(this, QStringLiteral("Compte supra-admin"));
    m_pages = pages.pages;
    m_etat = pages.etat;
    QVBoxLayout* colonneCarte = carteCompte(QStringLiteral("carteSoldes"), pages.contenu, pages.disposition);
    QWidget* carte = colonneCarte->parentWidget();
    colonneCarte->addWidget(
        texteEcran(QStringLiteral("Solde crédit Talvo"), QString(), AppTextStyles::texteLeger(), carte));
    m_soldeCredits = grandChiffre(QStringLiteral("soldeCredits"), carte);
    colonneCarte->addWidget(m_soldeCredits);
    colonneCarte->addWidget(
        texteEcran(QStringLiteral("Solde Ovami"), QString(), AppTextStyles::texteLeger(), carte));
    m_soldeWallet = grandChiffre(QStringLiteral("soldeWallet"), carte);
    colonneCarte->addWidget(m_soldeWallet);
    // Created with an empty action; afficher() supplies the real one and takes it away again while
    // a creation is running.
    m_creer = new PrimaryButton(QStringLiteral("Créer de la monnaie"), {}, carte);
    m_creer->setObjectName(QStringLiteral("creerMonnaie"));
    colonneCarte->addWidget(m_creer, 0, Qt::AlignLeft);
    m_messageErreur =
        texteEcran(QString(), QStringLiteral("erreurCompte"),
                   AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)), pages.contenu);
    pages.disposition->addWidget(m_messageErreur);
    m_historique = std::make_unique<HistoriqueRepliable<AppMouvementCompteSupraAdmin>>(
        HistoriqueRepliable<AppMouvementCompteSupraAdmin>::Noms{
            QStringLiteral("Voir l'historique complet"), QStringLiteral("Aucun mouvement pour le moment."),
            QStringLiteral("aucunMouvement"), QStringLiteral("listeMouvements")},
        [this] {
            // As the constructor parameter hides the inherited conteneur(), this-> is required
            // here.
            return this->conteneur().lire(adminMonitoringRepositoryProvider)->ecouterMouvementsSupraAdmin();
        },
        [](const AppMouvementCompteSupraAdmin& m, QWidget* parent) { return ligne(m, parent); }, this,
        pages.contenu, pages.disposition);
    pages.disposition->addStretch(0);
    // Must come after the two balances, the button and the error line exist, since afficher()
    // dereferences all four. This first call gives the button its action and hides the still empty
    // error line before any balance arrives.
    afficher();
    partie([this](Lecteur& l) { construire(l); });
}

// The forward declaration in the header is not enough to destroy m_historique, so the destructor
// is defined where the template is complete.
CompteSupraAdminScreen::~CompteSupraAdminScreen() = default;

void CompteSupraAdminScreen::construire(Lecteur& l)
{
    // Without access the function ends here, before the balances are subscribed to.
    if (!ouvrirCompte(accesOperateur(l.watch(currentUserProfileProvider)), {m_pages, m_etat},
                      m_abonnementCompte, m_suivi))
        return;
    const std::shared_ptr<AdminMonitoringRepository> depot =
        conteneur().lire(adminMonitoringRepositoryProvider);
    m_abonnementCompte = depot->ecouterCompteSupraAdmin().ecouter(
        [this](const SoldesSupraAdmin& soldes) {
            // Stored before drawing, because afficher() also runs when a creation starts or ends
            // and must then show the latest balances again. A stream error leaves these values as
            // they are.
            m_soldes = soldes;
            afficher();
        },
        [](std::exception_ptr) {});
}

void CompteSupraAdminScreen::afficher()
{
    m_soldeCredits->setText(TextesCreditBoutique::entier(m_soldes.creditsTalvo));
    m_soldeWallet->setText(TextesCreditBoutique::entier(m_soldes.wallet));
    // The action depends on m_occupe alone, so resetting the flag without calling afficher() would
    // leave the button dead. _creerMonnaie() tests the same flag on entry.
    if (m_occupe)
        m_creer->definirAction({});
    else
        m_creer->definirAction([this] { lancerDetache(_creerMonnaie(), this); });
    m_messageErreur->setText(m_erreur.value_or(QString()));
    m_messageErreur->setVisible(m_erreur.has_value());
}

QString CompteSupraAdminScreen::libelleType(const QString& type)
{
    // Static, so the list is built once, on the first call, and then searched in order.
    static const QList<std::pair<QString, QString>> libelles{
        {QStringLiteral("creation_monnaie"), QStringLiteral("Création de monnaie")},
        {QStringLiteral("distribution_credit_talvo"), QStringLiteral("Distribution — crédit Talvo")},
        {QStringLiteral("distribution_bonus_wallet"), QStringLiteral("Distribution — bonus Ovami")},
        {QStringLiteral("distribution_credit_talvo_dette"), QStringLiteral("Envoi de crédit en dette")}};
    for (const auto& [cle, libelle] : libelles)
        if (cle == type)
            return libelle;
    return type;
}

QString CompteSupraAdminScreen::secondeLigne(const AppMouvementCompteSupraAdmin& m)
{
    // Only "wallet" reads as "Ovami"; any other value falls under "Crédit Talvo". Each optional
    // part brings its own separator, so missing ones leave no gap: "wallet", target "c7", note
    // "prime" and no date give "Ovami — c7 — prime".
    QString texte =
        m.soldeConcerne == QLatin1String("wallet") ? QStringLiteral("Ovami") : QStringLiteral("Crédit Talvo");
    if (m.cibleId)
        texte += QStringLiteral(" — ") + *m.cibleId;
    if (m.notes)
        texte += QStringLiteral(" — ") + *m.notes;
    if (m.date)
        texte += QStringLiteral(" — ") + TextesCreditBoutique::date(*m.date);
    return texte;
}

QWidget* CompteSupraAdminScreen::ligne(const AppMouvementCompteSupraAdmin& m, QWidget* parent)
{
    // Zero counts as positive and takes the success colour; only amounts below zero take the error
    // colour. The sign itself is left to entierSigne.
    const bool positif = m.montantEnc >= Nombre(0);
    return ligneMouvementCompte(QStringLiteral("mouvement_") + m.id, QStringLiteral("Mouvement"),
                                libelleType(m.type), secondeLigne(m),
                                TextesCreditBoutique::entierSigne(m.montantEnc),
                                positif ? CouleursApp::succes : CouleursApp::erreur, parent);
}

// Runs in two waits, first for the dialog and then for the repository. The screen can be destroyed
// during either, so each wait is followed by a test of moi before any member is used.
QCoro::Task<> CompteSupraAdminScreen::_creerMonnaie()
{
    if (m_occupe)
        co_return;
    QPointer<CompteSupraAdminScreen> moi(this);
    // The dialog is a child of the screen and dies with it, hence a guarded pointer for it too.
    QPointer<DialogueCreerMonnaie> dialogue(new DialogueCreerMonnaie(this));
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (!moi || !dialogue)
        co_return;
    // The values are copied out before deleteLater(), and the answer is tested only afterwards, so
    // that a cancelled dialog is released as well as an accepted one.
    const Nombre montant = dialogue->montant();
    const QString solde = dialogue->soldeConcerne();
    const QString notes = dialogue->notes();
    dialogue->deleteLater();
    if (reponse != QDialog::Accepted)
        co_return;
    // Raised only once the dialog is accepted: cancelling never marks the screen busy. The redraw
    // that follows removes the button's action before the request starts.
    m_occupe = true;
    afficher();
    const std::shared_ptr<AdminMonitoringRepository> depot =
        conteneur().lire(adminMonitoringRepositoryProvider);
    // The exception is kept rather than handled in the catch block, so that success and failure
    // share the liveness test and the reset of m_occupe below.
    std::exception_ptr echec;
    try {
        co_await depot->creerMonnaiePlateforme(montant, solde, notes);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    m_occupe = false;
    if (echec)
        m_erreur = TextesCreditBoutique::messageEchec(echec, QStringLiteral("Erreur lors de la création."));
    else
        afficherMessage(this, QStringLiteral("Monnaie créée avec succès."), BarreMessage::Genre::Succes);
    afficher();
}

DialogueCreerMonnaie::DialogueCreerMonnaie(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueCreerMonnaie"));
    setWindowTitle(QStringLiteral("Créer de la monnaie"));
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    disposition->addWidget(
        texteEcran(QStringLiteral("Représente de l'argent réellement reçu par la plateforme."),
                   QStringLiteral("explicationMonnaie"), AppTextStyles::texteCourant(), this));
    auto* choix = new QHBoxLayout;
    m_credits = new PuceChoix(QStringLiteral("Crédit Talvo"), QStringLiteral("choixCredits"), this);
    m_wallet = new PuceChoix(QStringLiteral("Ovami"), QStringLiteral("choixWallet"), this);
    choix->addWidget(m_credits);
    choix->addWidget(m_wallet);
    choix->addStretch(1);
    disposition->addLayout(choix);
    m_champMontant = champTexte(QStringLiteral("champMontant"), QStringLiteral("Montant"),
                                QStringLiteral("Ex : 100000"), {}, this);
    m_note = champTexte(QStringLiteral("champNote"), QStringLiteral("Note (obligatoire)"),
                        QStringLiteral("Ex : Virement reçu réf. XYZ du 29/08"), {}, this);
    disposition->addWidget(m_champMontant);
    disposition->addWidget(m_note);
    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), this);
    disposition->addWidget(m_erreur);
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Créer"), [this] { confirmer(); });
    connect(m_credits, &QPushButton::clicked, this, [this] { choisir(QStringLiteral("credits_talvo")); });
    connect(m_wallet, &QPushButton::clicked, this, [this] { choisir(QStringLiteral("wallet")); });
    // Brings the chips in line with the default balance, so both must already exist. The argument
    // is m_solde itself, which choisir() then assigns to itself; QString allows this.
    choisir(m_solde);
    setMinimumWidth(440);
}

QString DialogueCreerMonnaie::notes() const
{
    // Trimmed here so that confirmer() and the caller see the same text: a note made only of
    // spaces counts as empty.
    return m_note->texte().trimmed();
}

void DialogueCreerMonnaie::choisir(const QString& solde)
{
    // Both chips are set from the chosen value on each call, so exactly one ends up checked for
    // the two values used here, even when the chip already selected is clicked again.
    m_solde = solde;
    m_credits->setChecked(solde == QLatin1String("credits_talvo"));
    m_wallet->setChecked(solde == QLatin1String("wallet"));
}

void DialogueCreerMonnaie::confirmer()
{
    const std::optional<Nombre> montant = lireNombrePoint(m_champMontant->texte().trimmed());
    QString erreur;
    // The empty optional is tested first because the later tests dereference it. Zero and negative
    // amounts are refused, and the amount takes precedence: "0" with no note reports only the
    // amount.
    if (!montant || !montant->estFini() || !(*montant > Nombre(0)))
        erreur = QStringLiteral("Saisissez un montant valide.");
    else if (notes().isEmpty())
        erreur = QStringLiteral("Une note est obligatoire.");
    if (!erreur.isEmpty()) {
        m_erreur->setText(erreur);
        m_erreur->show();
        return;
    }
    // Written only when both checks pass, so montant() is meaningful only after the dialog has
    // been accepted. A refused entry returns above and leaves the dialog open for correction.
    m_montant = *montant;
    accept();
}
