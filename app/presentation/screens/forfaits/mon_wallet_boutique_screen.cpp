/*
 * Draws the balance card and the two movement histories of the active shop, and starts conversions
 * and withdrawals from that balance. The observer registered in the constructor gathers what it
 * watches into one Etat, stores it in m_etat and calls afficher(); contenu() builds its widgets
 * from that state and reads no provider itself. The two buttons start coroutines of the same
 * shape: note the shop id, wait for a dialog, take its amount, then hand a repository call to
 * executer(). While a dialog is open the state may be replaced or the screen destroyed, so what is
 * needed afterwards is copied first.
 */
#include "app/presentation/screens/forfaits/mon_wallet_boutique_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/repositories/forfaits/forfait_repository.h"
#include "app/data/repositories/reseau/reseau_repository.h"
#include "app/domain/reseau/libelles_mouvements.h"
#include "app/presentation/providers/forfaits/forfait_boutique_providers.h"
#include "app/presentation/providers/forfaits/forfaits_providers.h"
#include "app/presentation/screens/forfaits/dialogue_conversion_wallet.h"
#include "app/presentation/screens/forfaits/lignes_mouvements.h"
#include "app/presentation/screens/reseau/dialogue_ventilation_frais.h"
#include "app/presentation/screens/reseau/textes_credit_boutique.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"

namespace
{

// Laid out as AARRGGBB: DC, 26 and 26 are the red, green and blue parts. QColor::fromRgb(), used
// below, ignores the leading alpha byte and gives an opaque colour.
constexpr QRgb rouge = 0xFFDC2626;

QWidget* ligneWallet(const AppMouvementWalletBoutique& m, QWidget* parent)
{
    return ligneMouvementWallet(m.id, libelleTypeMouvementWalletBoutique(m.type), m.statut, m.date,
                                m.montantEnc, parent);
}

} // namespace

MonWalletBoutiqueScreen::MonWalletBoutiqueScreen(Conteneur& conteneur, QWidget* parent)
    : EcranCreditBoutique(conteneur,
                          QStringLiteral("monWalletBoutiqueScreen"),
                          QStringLiteral("Mon Ovami boutique"),
                          QStringLiteral("defilementWallet"),
                          parent)
{
    // Each run starts from a blank Etat, so nothing of the previous shop remains when the active
    // shop changes.
    partie([this](Lecteur& l) {
        Etat etat;
        etat.boutiqueId = l.watch(activeBoutiqueIdProvider);
        // Without an active shop the providers keyed by its id cannot be watched. Etat then keeps
        // its defaults, and pret() answers false.
        if (etat.boutiqueId) {
            const QString id = *etat.boutiqueId;
            // A balance with no value counts as 0, which also keeps both buttons disabled, since
            // they need more than 0.
            etat.solde = l.watch(walletBoutiqueProvider(id)).valeur().value_or(Nombre(0));
            const auto frais = l.watch(fraisRetraitWalletProvider);
            const auto bonus = l.watch(bonusConversionWalletProvider);
            etat.fraisRetrait = frais.valeur().value_or(AppConfigFrais());
            etat.bonusConversion = bonus.valeur().value_or(AppConfigFrais());
            // Both settings must have finished loading: if the fees are there but the bonus is
            // still on its way, this stays false and both buttons wait.
            etat.reglagesRecus = !frais.enChargement() && !bonus.enChargement();
            etat.mouvementsWallet = l.watch(mouvementsWalletBoutiqueProvider(id))
                                        .valeur()
                                        .value_or(QList<AppMouvementWalletBoutique>());
            etat.mouvementsCredit = l.watch(mouvementsCreditsBoutiqueProvider(id))
                                        .valeur()
                                        .value_or(QList<AppMouvementCreditTalvo>());
        }
        // The finished state replaces the old one in a single step before afficher(), so the page
        // is not drawn from a half-filled one.
        m_etat = std::move(etat);
        afficher();
    });
}

// Only the shop id counts here. A balance or a history still loading does not hold the page back:
// it shows as zero or as an empty list.
bool MonWalletBoutiqueScreen::pret() const
{
    return m_etat.boutiqueId.has_value();
}

// Builds a new widget tree at each call. Whatever must outlive a rebuild therefore belongs in a
// member of the screen, not in a widget made here.
QWidget* MonWalletBoutiqueScreen::contenu(QWidget* parent)
{
    auto* page = new QWidget(parent);
    QVBoxLayout* colonne = colonneCentree(page, 640, 16, 12);
    QWidget* p = colonne->parentWidget();

    auto* carte = new QFrame(p);
    carte->setObjectName(QStringLiteral("carteSoldeOvami"));
    // The object name in the selector keeps the style on the card alone. QLabel derives from
    // QFrame, so a bare QFrame rule would also reach the labels inside.
    carte->setStyleSheet(
        QStringLiteral("QFrame#carteSoldeOvami { background: white; border-radius: 12px; }"));
    auto* colonneCarte = new QVBoxLayout(carte);
    colonneCarte->setContentsMargins(16, 12, 16, 12);
    colonneCarte->addWidget(texteEcran(QStringLiteral("Solde Ovami"), QStringLiteral("libelleSoldeOvami"),
                                       AppTextStyles::sousTitre(), carte));
    colonneCarte->addWidget(texteEcran(TextesCreditBoutique::entier(m_etat.solde),
                                       QStringLiteral("soldeOvami"), AppTextStyles::titre(), carte));
    // With the settings received and nothing under way, a balance of 500 enables both buttons and
    // a balance of 0 disables them.
    const bool actif = !m_occupe && m_etat.reglagesRecus && m_etat.solde > Nombre(0);
    const QColor couleurIcone = QColor::fromRgb(CouleursApp::primaire);
    auto* boutons = new QHBoxLayout;
    auto* retrait = new QPushButton(iconeApp(QStringLiteral("banque"), couleurIcone),
                                    QStringLiteral("Demander un retrait"), carte);
    retrait->setObjectName(QStringLiteral("demanderRetrait"));
    retrait->setEnabled(actif);
    connect(retrait, &QPushButton::clicked, this, [this] { lancerDetache(retirer(), this); });
    auto* conversion = new QPushButton(iconeApp(QStringLiteral("echange"), couleurIcone),
                                       QStringLiteral("Convertir en crédit Talvo"), carte);
    conversion->setObjectName(QStringLiteral("convertirCredit"));
    conversion->setEnabled(actif);
    connect(conversion, &QPushButton::clicked, this, [this] { lancerDetache(convertir(), this); });
    boutons->addWidget(retrait);
    boutons->addWidget(conversion);
    boutons->addStretch(1);
    colonneCarte->addLayout(boutons);
    colonne->addWidget(carte);

    if (m_erreur)
        colonne->addWidget(texteEcran(*m_erreur, QStringLiteral("erreurWallet"),
                                      AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(rouge)), p));

    // The flag is passed by address and belongs to the screen, so the pointer stays valid when
    // this page is replaced by another.
    QVBoxLayout* ovami = historiqueRepliable(QStringLiteral("historiqueOvami"),
                                             QStringLiteral("Voir l'historique complet (Ovami)"),
                                             &m_historiqueOvamiOuvert, p, colonne);
    for (const AppMouvementWalletBoutique& m : m_etat.mouvementsWallet)
        ovami->addWidget(ligneWallet(m, ovami->parentWidget()));
    // The loop adds no row for an empty list, so the placeholder and the rows cannot appear
    // together.
    if (m_etat.mouvementsWallet.isEmpty())
        ajouterHistoriqueVide(ovami);
    QVBoxLayout* credit = historiqueRepliable(QStringLiteral("historiqueCredit"),
                                              QStringLiteral("Voir l'historique complet (crédit Talvo)"),
                                              &m_historiqueCreditOuvert, p, colonne);
    for (const AppMouvementCreditTalvo& m : m_etat.mouvementsCredit)
        credit->addWidget(ligneMouvementCredit(m.id, m.type, m.date, m.montant, credit->parentWidget()));
    if (m_etat.mouvementsCredit.isEmpty())
        ajouterHistoriqueVide(credit);
    // The stretch takes the spare height and keeps the card and the histories at the top.
    colonne->addStretch(1);
    return page;
}

QCoro::Task<> MonWalletBoutiqueScreen::convertir()
{
    // Checked again here because the button reflects the state at the last drawing, which may have
    // changed since.
    if (!m_etat.boutiqueId || m_occupe)
        co_return;
    QPointer<MonWalletBoutiqueScreen> moi(this);
    // Copied before the first wait: if the active shop changes while the dialog is open, the
    // conversion still goes to the shop it was opened for.
    const QString boutiqueId = *m_etat.boutiqueId;
    QPointer<DialogueConversionWallet> dialogue(
        new DialogueConversionWallet(m_etat.solde, m_etat.bonusConversion, this));
    QCoro::Task<int> attente = ouvrirEtAttendre(dialogue);
    const int reponse = co_await std::move(attente);
    // The dialog is a child of the screen and disappears with it. Both pointers are tested before
    // any member is touched.
    if (!moi || !dialogue)
        co_return;
    const Nombre montant = dialogue->montant();
    // Requested before the answer is tested, so that a cancelled dialog is released as well as an
    // accepted one.
    dialogue->deleteLater();
    if (reponse != QDialog::Accepted)
        co_return;
    // The request captures its two values and not the screen, so it does not depend on what m_etat
    // holds when it runs.
    QCoro::Task<> conversion = executer<ResultatConversion>(
        [boutiqueId, montant](std::shared_ptr<ForfaitRepository> depot) {
            return depot->convertirWalletBoutiqueEnCreditTalvo(boutiqueId, montant);
        },
        QStringLiteral("Erreur lors de la conversion."),
        [this](const ResultatConversion& resultat) {
            // The figures come from the repository's result, not from the dialog. A total of 550
            // with a bonus of 50 reads "Conversion réussie : 550 Talvo crédités (dont 50 de
            // bonus)."
            afficherMessage(this,
                            QStringLiteral("Conversion réussie : ") +
                                TextesCreditBoutique::entier(resultat.totalCredite) +
                                QStringLiteral(" Talvo crédités (dont ") +
                                TextesCreditBoutique::entier(resultat.bonus) + QStringLiteral(" de bonus)."),
                            BarreMessage::Genre::Succes);
        });
    co_await std::move(conversion);
}

// Follows the same steps as convertir(), with the fees in place of the bonus. The repository
// answers with a status, which selects the message.
QCoro::Task<> MonWalletBoutiqueScreen::retirer()
{
    if (!m_etat.boutiqueId || m_occupe)
        co_return;
    QPointer<MonWalletBoutiqueScreen> moi(this);
    const QString boutiqueId = *m_etat.boutiqueId;
    QPointer<DialogueVentilationFrais> dialogue(
        new DialogueVentilationFrais(textesRetrait(), m_etat.solde, m_etat.fraisRetrait, this));
    QCoro::Task<int> attente = ouvrirEtAttendre(dialogue);
    const int reponse = co_await std::move(attente);
    if (!moi || !dialogue)
        co_return;
    const Nombre montant = dialogue->montant();
    dialogue->deleteLater();
    if (reponse != QDialog::Accepted)
        co_return;
    QCoro::Task<> retrait = executer<QString>(
        [boutiqueId, montant](std::shared_ptr<ForfaitRepository> depot) {
            return depot->demanderRetraitBoutique(boutiqueId, montant);
        },
        QStringLiteral("Erreur lors de la demande."),
        [this](const QString& statut) {
            // Only the exact status "valide" announces an immediate withdrawal; any other value is
            // shown as awaiting validation.
            afficherMessage(this,
                            statut == QLatin1String("valide")
                                ? QStringLiteral("Retrait validé immédiatement.")
                                : QStringLiteral("Retrait enregistré, en attente de validation."),
                            BarreMessage::Genre::Succes);
        });
    co_await std::move(retrait);
}
