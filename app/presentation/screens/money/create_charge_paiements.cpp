// The payment section of the expense form: recording a real payment and the live history.
#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/money/charge_repository.h"
#include "app/core/services/erreur_fonction_serveur.h"
#include "app/core/utils/texte/texte_sans_decimales.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/domain/finance/vocabulaire_charges.h"
#include "app/presentation/providers/money/charge_repository_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/screens/money/create_charge_screen.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"

// Runs only from construireFormulaire, and only when the screen was opened on a stored expense,
// because a payment is recorded against the id of that expense. The widgets created here are
// therefore not built in creation mode, and the other payment methods, which use them unchecked,
// must stay out of reach there.
void CreateChargeScreen::construirePaiements(QWidget* contenu, QVBoxLayout* colonne)
{
    m_sectionPaiement = new QWidget(contenu);
    m_sectionPaiement->setObjectName(QStringLiteral("sectionPaiement"));
    auto* section = new QVBoxLayout(m_sectionPaiement);
    section->setContentsMargins(0, 12, 0, 0);
    section->setSpacing(12);
    section->addWidget(texteEcran(QStringLiteral("Enregistrer un paiement"), QStringLiteral("titrePaiement"),
                                  AppTextStyles::sousTitre(), m_sectionPaiement));
    section->addWidget(
        texteEcran(QStringLiteral("Chaque paiement réel est enregistré manuellement, au moment où il a "
                                  "effectivement lieu — jamais automatique."),
                   QStringLiteral("notePaiement"), AppTextStyles::texteLeger(), m_sectionPaiement));
    m_montantPaiement = champTexte(QStringLiteral("champMontantPaiement"), QStringLiteral("Montant payé"),
                                   QStringLiteral("Ex : 5000"), {}, m_sectionPaiement);
    section->addWidget(m_montantPaiement);
    // The vocabulary gives (stored value, label) while the combo wants (label, stored value), so
    // the pairs are swapped. The value ends up as the item data, which _enregistrerPaiement reads
    // back with currentData().
    QList<std::pair<QString, QString>> modes;
    for (const auto& [valeur, libelle] : modesPaiementCharge())
        modes.append({libelle, valeur});
    section->addWidget(champChoix(QString(), QStringLiteral("choixModePaiement"), modes, &m_modesPaiement,
                                  m_sectionPaiement));
    m_erreurPaiement = ligneMessage(QStringLiteral("erreurPaiement"), CouleursApp::erreur, m_sectionPaiement);
    section->addWidget(m_erreurPaiement);
    m_payer = new BoutonOuProgression(
        QStringLiteral("Enregistrer le paiement"), [this] { lancerDetache(_enregistrerPaiement(), this); },
        m_sectionPaiement);
    m_payer->bouton()->setObjectName(QStringLiteral("boutonPaiement"));
    m_payer->bouton()->setIcon(iconeApp(QStringLiteral("portefeuille"), Qt::white));
    section->addWidget(m_payer);
    section->addWidget(texteEcran(QStringLiteral("Historique des paiements"),
                                  QStringLiteral("titreHistorique"), AppTextStyles::sousTitre(),
                                  m_sectionPaiement));
    m_historique = new QWidget(m_sectionPaiement);
    new QVBoxLayout(m_historique);
    m_historique->layout()->setContentsMargins(0, 0, 0, 0);
    section->addWidget(m_historique);
    colonne->addWidget(m_sectionPaiement);
    // The constructor starts _charger only after the form is built, so this first draw finds no
    // payments and shows the empty text. The subscription opened in _charger calls
    // afficherPaiements again with each list it receives.
    afficherPaiements();
}

// Redraws the whole history from m_paiements instead of patching rows, so calling it again with
// the same list gives the same display.
void CreateChargeScreen::afficherPaiements()
{
    // deleteLater keeps the old rows alive until control returns to the event loop. Until then
    // they are hidden, so the layout gives them no room, and unnamed, so a lookup of
    // "lignePaiement" finds just the new rows. Direct children are enough, since deeper widgets
    // are deleted with their parent.
    for (QWidget* ancien : m_historique->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        ancien->setObjectName(QString());
        ancien->hide();
        ancien->deleteLater();
    }
    if (m_paiements.isEmpty()) {
        m_historique->layout()->addWidget(texteEcran(QStringLiteral("Aucun paiement enregistré."),
                                                     QStringLiteral("aucunPaiement"),
                                                     AppTextStyles::texteLeger(), m_historique));
        return;
    }
    // A copy is sorted, which leaves m_paiements in the order it was received.
    QList<AppPaiementCharge> tries = m_paiements;
    // A payment without a date counts as 1/1/2000, which puts it below later ones: 5/3/2025,
    // undated, 7/3/2025 is shown as 7/3, 5/3, undated. The stable sort keeps the received order
    // between equal moments.
    const auto moment = [](const AppPaiementCharge& p) {
        return p.date.value_or(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    };
    std::stable_sort(
        tries.begin(), tries.end(),
        [&moment](const AppPaiementCharge& a, const AppPaiementCharge& b) { return moment(a) > moment(b); });
    for (const AppPaiementCharge& p : tries) {
        QStringList parties{texteSansDecimales(p.montantEnc.versReel()),
                            libelleModePaiementCharge(p.modePaiement)};
        if (p.date)
            parties.append(dateSansZeros(p.date->date()));
        m_historique->layout()->addWidget(texteEcran(parties.join(QStringLiteral(" — ")),
                                                     QStringLiteral("lignePaiement"),
                                                     AppTextStyles::texteCourant(), m_historique));
    }
}

// Sets the flag that _enregistrerPaiement tests on entry together with the look of the controls,
// so both must go through here. It is separate from m_envoiEnCours, which covers saving the
// expense itself.
void CreateChargeScreen::definirPaiementEnCours(bool enCours)
{
    m_paiementEnCours = enCours;
    m_montantPaiement->setEnabled(!enCours);
    m_modesPaiement->setEnabled(!enCours);
    m_payer->definirOccupe(enCours);
}

// Checks the input, locks the section, waits for the repository, then reports and unlocks. It does
// not add the new payment to m_paiements; the history changes when the subscription delivers a new
// list.
QCoro::Task<> CreateChargeScreen::_enregistrerPaiement()
{
    if (m_paiementEnCours)
        co_return;
    const std::optional<Nombre> montant =
        lireMontantPositif(m_montantPaiement->texte(), m_decimales.value_or(0));
    if (!montant) {
        definirMessage(m_erreurPaiement, QStringLiteral("Saisissez un montant positif."));
        co_return;
    }
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    // These returns come before the section is locked, so they leave nothing to undo.
    if (!boutique || !m_charge)
        co_return;
    QPointer<CreateChargeScreen> moi(this);
    definirPaiementEnCours(true);
    definirMessage(m_erreurPaiement, std::nullopt);
    std::exception_ptr echec;
    try {
        QCoro::Task<> paiement = c.lire(chargeRepositoryProvider)
                                     ->enregistrerPaiementCharge(*boutique, m_charge->id,
                                                                 m_modesPaiement->currentData().toString(),
                                                                 *montant, m_appelPaiement);
        co_await std::move(paiement);
    } catch (...) {
        // The exception is kept so that success and failure both pass the check below before a
        // widget is touched: the screen may have been closed during the wait.
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (!echec) {
        // Only a success empties the amount; after a failure it stays in place for another try.
        m_montantPaiement->definirTexte({});
        afficherMessage(this, QStringLiteral("Paiement enregistré."), BarreMessage::Genre::Succes, 4000);
    } else {
        // Rethrowing sorts the failure by type: a server function error brings its own text,
        // anything else is put into words by texteEchecOperation.
        try {
            std::rethrow_exception(echec);
        } catch (const ErreurFonctionServeur& e) {
            definirMessage(m_erreurPaiement, e.texte());
        } catch (...) {
            definirMessage(m_erreurPaiement, texteEchecOperation(std::current_exception()));
        }
    }
    definirPaiementEnCours(false);
}
