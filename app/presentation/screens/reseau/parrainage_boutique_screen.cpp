/*
 * Shows a shop's balance, sponsorship code and identifier, then either a form to associate it with
 * a dealer by code or a card naming its sponsor. construire runs on the watched active shop and
 * its sponsorship document: it resets what belonged to another shop, then starts detached reads
 * for the balance, the code and the sponsor's name. These reads write their result only if the
 * shop and the read number are still theirs. associer sends the typed code but does not set the
 * sponsor: the card replaces the form once construire finds a parrainId in the watched document.
 */
#include "app/presentation/screens/reseau/parrainage_boutique_screen.h"

#include <cmath>

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/models/reseau/document_snapshot_adapter.h"
#include "app/presentation/providers/reseau/parrainage_providers.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/forfaits/elements_dette_credit.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/presse_papiers.h"
#include "platform/ui/barre_message.h"
#include "platform/values/texte_erreur.h"

namespace
{

// The click is left to the caller, since one button copies a label's text and the other a stored
// identifier.
QToolButton* boutonCopier(const QString& nom, QWidget* parent)
{
    auto* bouton = new QToolButton(parent);
    bouton->setObjectName(nom);
    bouton->setToolTip(QStringLiteral("Copier"));
    bouton->setIcon(iconeApp(QStringLiteral("copier"), QColor(CouleursApp::primaire)));
    bouton->setAutoRaise(true);
    return bouton;
}

// A card with its title above a value and, on the right, a copy button.
QFrame*
carteACopier(const QString& nom, const QString& titre, QLabel* valeur, QToolButton* copier, QWidget* parent)
{
    QFrame* carte = carteDette(nom, parent);
    // The cast is unchecked and relies on carteDette giving its card a QVBoxLayout.
    auto* colonne = static_cast<QVBoxLayout*>(carte->layout());
    colonne->addWidget(texteEcran(titre, QString(), AppTextStyles::texteLeger(), carte));
    auto* ligne = new QHBoxLayout;
    // The value and the button are created by the caller under another parent; moving them here
    // makes the card their owner, so hiding or deleting the card takes them along.
    valeur->setParent(carte);
    ligne->addWidget(valeur, 1);
    copier->setParent(carte);
    ligne->addWidget(copier);
    colonne->addLayout(ligne);
    return carte;
}

} // namespace

ParrainageBoutiqueScreen::ParrainageBoutiqueScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("parrainageBoutiqueScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Parrainage"), this));
    m_pages = new QStackedLayout;
    colonne->addLayout(m_pages, 1);
    m_pages->addWidget(pageChargement(this));
    // Second page, so index 1; construire selects the wait with 0 and the content with 1.
    m_pages->addWidget(construireContenu());
    // Registered once the pages are built, because construire writes straight into their labels
    // and cards.
    partie([this](Lecteur& l) { construire(l); });
}

QWidget* ParrainageBoutiqueScreen::construireContenu()
{
    const ColonneDefilante defilante = colonneDefilante(this, 0, 0);
    auto* centrage = new QWidget(defilante.contenu);
    defilante.colonne->addWidget(centrage);
    QVBoxLayout* colonne = colonneCentree(centrage, 640, 16, 12);
    // The helper gives back only the layout; the widget it lies on is needed as the parent of the
    // cards below.
    QWidget* page = colonne->parentWidget();

    QFrame* carteSolde = carteDette(QStringLiteral("carteOvami"), page);
    auto* lignesSolde = static_cast<QVBoxLayout*>(carteSolde->layout());
    lignesSolde->addWidget(
        texteEcran(QStringLiteral("Ovami boutique"), QString(), AppTextStyles::texteLeger(), carteSolde));
    m_solde = texteEcran(QStringLiteral("0"), QStringLiteral("soldeOvami"), AppTextStyles::titreGrand(),
                         carteSolde);
    lignesSolde->addWidget(m_solde);
    colonne->addWidget(carteSolde);

    m_code = texteEcran(QString(), QStringLiteral("codeParrain"),
                        AppTextStyles::titreGrand().avecGraisse(QFont::Bold), page);
    // font() gives a read-only reference, so the spacing is set on a copy that is then put back.
    // Absolute spacing adds 4 pixels between the letters, which makes the code easier to read out.
    QFont espace = m_code->font();
    espace.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    m_code->setFont(espace);
    QToolButton* copierCode = boutonCopier(QStringLiteral("copierCode"), page);
    connect(copierCode, &QToolButton::clicked, this, [this] {
        // No check is needed here: the card holding the button is shown only when a code has been
        // read.
        copierTexte(m_code->text());
        afficherMessage(this, QStringLiteral("Code copié."));
    });
    m_carteCode =
        carteACopier(QStringLiteral("carteCode"), QStringLiteral("Code de parrainage de cette boutique"),
                     m_code, copierCode, page);
    colonne->addWidget(m_carteCode);

    m_identifiant = new LibelleElide(QString(), page);
    m_identifiant->setObjectName(QStringLiteral("identifiantBoutique"));
    m_identifiant->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QToolButton* copierId = boutonCopier(QStringLiteral("copierIdentifiant"), page);
    connect(copierId, &QToolButton::clicked, this, [this] {
        // The copy takes the stored identifier and not the label's text, and this test keeps the
        // empty optional from being dereferenced.
        if (!m_boutiqueId)
            return;
        copierTexte(*m_boutiqueId);
        afficherMessage(this, QStringLiteral("Identifiant copié."));
    });
    colonne->addWidget(carteACopier(QStringLiteral("carteIdentifiant"),
                                    QStringLiteral("Identifiant de la boutique"), m_identifiant, copierId,
                                    page));

    m_formulaire = new QWidget(page);
    m_formulaire->setObjectName(QStringLiteral("formulaireParrainage"));
    auto* formulaire = new QVBoxLayout(m_formulaire);
    formulaire->setContentsMargins(0, 0, 0, 0);
    formulaire->addWidget(texteEcran(QStringLiteral("Si un dealer vous a communiqué un code de parrainage, "
                                                    "saisissez-le ci-dessous. Cette action est définitive."),
                                     QStringLiteral("consigneParrainage"), AppTextStyles::texteCourant(),
                                     m_formulaire));
    m_champCode = champTexte(QStringLiteral("champCode"), QStringLiteral("Code de parrainage"),
                             QStringLiteral("Ex : AB2CD9"), {}, m_formulaire);
    // Enter and the button both start associer, which ignores the second call while the first is
    // running.
    connect(m_champCode->saisie(), &QLineEdit::returnPressed, this,
            [this] { lancerDetache(associer(), this); });
    formulaire->addWidget(m_champCode);
    m_messageErreur = texteEcran(
        QString(), QStringLiteral("erreurParrainage"),
        AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(CouleursApp::erreur)), m_formulaire);
    m_messageSucces = texteEcran(
        QString(), QStringLiteral("succesParrainage"),
        AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(CouleursApp::succes)), m_formulaire);
    formulaire->addWidget(m_messageErreur);
    formulaire->addWidget(m_messageSucces);
    m_associer = new PrimaryButton(
        QStringLiteral("Associer"), [this] { lancerDetache(associer(), this); }, m_formulaire);
    m_associer->setObjectName(QStringLiteral("associer"));
    formulaire->addWidget(m_associer);
    m_indicateur = indicateurProgression(m_formulaire, QStringLiteral("indicateurParrainage"));
    formulaire->addWidget(m_indicateur, 0, Qt::AlignHCenter);
    colonne->addWidget(m_formulaire);

    // The form and this card are both built once and stay in the column; actualiserParrain shows
    // one of the two.
    m_carteParrain = new QFrame(page);
    m_carteParrain->setObjectName(QStringLiteral("carteParrain"));
    m_carteParrain->setStyleSheet(
        QStringLiteral("QFrame#carteParrain { background: #DCFCE7; border-radius: 12px; }"));
    auto* ligneParrain = new QHBoxLayout(m_carteParrain);
    ligneParrain->setContentsMargins(16, 12, 16, 12);
    auto* coche = new QLabel(m_carteParrain);
    coche->setPixmap(
        iconeApp(QStringLiteral("cercle_coche"), QColor::fromRgb(CouleursApp::succes)).pixmap(24, 24));
    ligneParrain->addWidget(coche, 0, Qt::AlignTop);
    m_texteParrain =
        texteEcran(QString(), QStringLiteral("texteParrain"), AppTextStyles::texteCourant(), m_carteParrain);
    ligneParrain->addWidget(m_texteParrain, 1);
    colonne->addWidget(m_carteParrain);
    colonne->addStretch(1);
    // Gives the form its first state from the members, before any shop is known.
    actualiserFormulaire();
    return defilante.zone;
}

void ParrainageBoutiqueScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    // The previous shop's balance and code are cleared at once, so they are not shown under the
    // new shop while its own are being read. A run for the same shop skips this and keeps the
    // values on screen until the new read ends.
    if (boutique != m_boutiqueId) {
        m_boutiqueId = boutique;
        m_nomParrain.reset();
        m_erreur.reset();
        m_succes.reset();
        m_solde->setText(QStringLiteral("0"));
        m_code->clear();
        m_carteCode->setVisible(false);
    }
    // Without an active shop the wait is shown and no read starts. Reads still running for the
    // former shop are dropped later, since their identifier no longer equals m_boutiqueId.
    if (!boutique) {
        m_pages->setCurrentIndex(0);
        return;
    }
    m_pages->setCurrentIndex(1);
    m_identifiant->definirTexte(*boutique);
    const EtatAsync<std::optional<DocumentSnapshotAdapter>> etat =
        l.watch(parrainageBoutiqueProvider(*boutique));
    // A state without data and a shop without a document are treated alike: both give no sponsor.
    const std::optional<DocumentSnapshotAdapter> document =
        etat.aDonnee() ? *etat.valeur() : std::optional<DocumentSnapshotAdapter>();
    const std::optional<QString> parrain = document ? document->parrainId : std::nullopt;
    // The name is dropped only when the sponsor changes, so a new run for the same sponsor keeps
    // it displayed while the lookup is repeated. This must come before m_parrainId is overwritten.
    if (parrain != m_parrainId)
        m_nomParrain.reset();
    m_parrainId = parrain;
    // Each run numbers its reads so that only the latest may write. If run 1 starts a read and the
    // document then changes, run 2 raises m_lecture to 2; when the first read ends late, its 1
    // differs from 2 and its result is dropped.
    const int lecture = ++m_lecture;
    lancerDetache(lireSoldeEtCode(*boutique, lecture), this);
    if (m_parrainId)
        lancerDetache(resoudreParrain(*boutique, *m_parrainId, lecture), this);
    // Shows the form or the card without waiting for the lookup; resoudreParrain calls this again
    // when it has a name.
    actualiserParrain();
}

// The identifier is taken by value because the coroutine goes on after construire has returned and
// its locals are gone.
QCoro::Task<> ParrainageBoutiqueScreen::lireSoldeEtCode(QString boutiqueId, int lecture)
{
    QPointer<ParrainageBoutiqueScreen> moi(this);
    std::optional<DocumentSnapshotAdapter> document;
    try {
        const std::shared_ptr<ParrainageRepository> depot = conteneur().lire(parrainageRepositoryProvider);
        document = co_await depot->lireBoutique(boutiqueId);
    } catch (...) {
        // A failed read leaves the block as it was.
        co_return;
    }
    // moi is tested first, since the other conditions read members of a screen that may have been
    // destroyed during the wait.
    if (!moi || m_boutiqueId != boutiqueId || m_lecture != lecture)
        co_return;
    // llround rounds halves away from zero, so 12.5 shows as 13 and 12.4 as 12; a missing document
    // shows 0.
    m_solde->setText(QString::number(std::llround(document ? document->walletEnc : 0.0)));
    const std::optional<QString> code = document ? document->codeParrain : std::nullopt;
    m_code->setText(code.value_or(QString()));
    m_carteCode->setVisible(code.has_value());
}

// Looks up the name of the shop's sponsor and hands it to actualiserParrain. Unlike the balance
// read, it carries on after a failure, with an empty name that also replaces one found earlier.
QCoro::Task<> ParrainageBoutiqueScreen::resoudreParrain(QString boutiqueId, QString parrainId, int lecture)
{
    QPointer<ParrainageBoutiqueScreen> moi(this);
    std::optional<NomParrain> nom;
    try {
        const std::shared_ptr<ParrainageRepository> depot = conteneur().lire(parrainageRepositoryProvider);
        nom = co_await depot->resoudreNomParrain(boutiqueId);
    } catch (...) {
        // A failed lookup only leaves the sponsor unnamed.
    }
    // Besides the shop and the read number, the sponsor must still be the one the lookup was
    // started for, or the card would name the wrong one.
    if (!moi || m_boutiqueId != boutiqueId || m_parrainId != parrainId || m_lecture != lecture)
        co_return;
    m_nomParrain = nom;
    actualiserParrain();
}

QCoro::Task<> ParrainageBoutiqueScreen::associer()
{
    // Spaces around a pasted code are removed, and a code made only of spaces counts as empty and
    // is not sent.
    const QString code = m_champCode->texte().trimmed();
    if (m_occupe || !m_boutiqueId || code.isEmpty())
        co_return;
    // A copy is kept for the request, because m_boutiqueId can change with the active shop while
    // the call is pending.
    const QString boutiqueId = *m_boutiqueId;
    // Set before the first suspension, so a second Enter or click finds it and leaves at the test
    // above.
    m_occupe = true;
    m_erreur.reset();
    m_succes.reset();
    actualiserFormulaire();
    QPointer<ParrainageBoutiqueScreen> moi(this);
    std::optional<QString> dealerNom;
    std::optional<QString> erreur;
    try {
        const std::shared_ptr<ParrainageRepository> depot = conteneur().lire(parrainageRepositoryProvider);
        dealerNom = co_await depot->associerBoutiqueDealer(boutiqueId, code);
    } catch (const ErreurCloud& e) {
        // A network failure gets the "Erreur : " prefix; another cloud error shows its own message
        // alone, or the general sentence when that message is empty.
        erreur = e.estEchecReseau()      ? QStringLiteral("Erreur : ") + e.message()
                 : e.message().isEmpty() ? QStringLiteral("Erreur lors de l'association.")
                                         : e.message();
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    // Everything below writes to members, so it is skipped if the screen was closed during the
    // call.
    if (!moi)
        co_return;
    m_occupe = false;
    // The field is emptied only on success; after a refusal the typed code stays there to be
    // corrected.
    if (dealerNom) {
        m_succes = QStringLiteral("Boutique associée à ") + *dealerNom + QLatin1Char('.');
        m_champCode->definirTexte(QString());
    }
    m_erreur = erreur;
    actualiserFormulaire();
}

// Puts m_occupe, m_erreur and m_succes into the widgets, and must be called after any of them is
// changed by associer. While a request runs, the field is disabled and the indicator takes the
// button's place.
void ParrainageBoutiqueScreen::actualiserFormulaire()
{
    m_champCode->setEnabled(!m_occupe);
    m_messageErreur->setText(m_erreur.value_or(QString()));
    m_messageErreur->setVisible(m_erreur.has_value());
    m_messageSucces->setText(m_succes.value_or(QString()));
    m_messageSucces->setVisible(m_succes.has_value());
    m_associer->setVisible(!m_occupe);
    m_indicateur->setVisible(m_occupe);
}

// Chooses between the form and the sponsor card by m_parrainId alone, so a sponsor whose name is
// unknown still hides the form.
void ParrainageBoutiqueScreen::actualiserParrain()
{
    m_formulaire->setVisible(!m_parrainId);
    m_carteParrain->setVisible(m_parrainId.has_value());
    const QString fin = QStringLiteral("Le parrainage ne peut être modifié que par le support Talvo.");
    // Two tests are needed: the lookup may be pending or failed, and a result may itself lack a
    // name; either way the sentence without a name is used. With type "dealer" and nom "Awa" the
    // text begins "Cette boutique est parrainée par le dealer Awa."; any other type is worded as
    // "la boutique".
    if (m_nomParrain && m_nomParrain->nom)
        m_texteParrain->setText(QStringLiteral("Cette boutique est parrainée par ") +
                                (m_nomParrain->type == QStringLiteral("dealer")
                                     ? QStringLiteral("le dealer")
                                     : QStringLiteral("la boutique")) +
                                QLatin1Char(' ') + *m_nomParrain->nom + QStringLiteral(". ") + fin);
    else
        m_texteParrain->setText(QStringLiteral("Cette boutique est parrainée. ") + fin);
}
