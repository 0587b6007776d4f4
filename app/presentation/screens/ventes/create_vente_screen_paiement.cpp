/*
 * Builds the client, options and payment areas of the sale screen and computes the amounts they
 * show: paid, still owed, kept in cash and given back. The typed rows in m_etat.paiements are the
 * source of these amounts; the input handlers write to the state, then ask for a refresh where an
 * amount or a choice depends on it. The construire methods create the fixed widgets and must run
 * first. dessinerPaiements then rebuilds the payment cards when rows or modes change, while
 * rafraichirPaiements updates texts and visibility in place. m_vuesPaiements must keep the same
 * order as the rows, since both are read by index.
 */
#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/utils/ventes/regles_client_vente.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/screens/ventes/create_vente_screen.h"
#include "app/presentation/screens/ventes/saisie_vente.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/barcode_scan_button.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "platform/economie/calcul_totaux.h"
#include "platform/state/tache_detachee.h"
#include "platform/values/erreur.h"
#include "platform/values/montant_mineur.h"

namespace
{
const QString especes = QStringLiteral("especes");

// The first text of a pair is the value kept in the payment row and sent with the sale, the second
// the label shown. The order is that of the combo box, and the first entry is also the fallback
// for an unknown mode.
const QList<std::pair<QString, QString>>& modesPaiement()
{
    static const QList<std::pair<QString, QString>> modes{
        {QStringLiteral("especes"), QStringLiteral("Espèces")},
        {QStringLiteral("mobile_money"), QStringLiteral("Mobile Money")},
        {QStringLiteral("virement"), QStringLiteral("Virement")},
        {QStringLiteral("cheque"), QStringLiteral("Chèque")},
        {QStringLiteral("cb"), QStringLiteral("Carte bancaire")},
        {QStringLiteral("avoir"), QStringLiteral("Avoir client")}};
    return modes;
}

QLabel*
ligneTexte(const QString& nom, QWidget* parent, const StyleTexte& style = AppTextStyles::texteCourant())
{
    auto* label = new QLabel(parent);
    label->setObjectName(nom);
    label->setWordWrap(true);
    appliquerStyleTexte(label, style);
    return label;
}

// Returns the box itself, placed in a block with its explanation. Callers reach the block through
// parentWidget() to show or hide both together, so the box must stay a direct child of it.
QCheckBox* caseAvecTexte(const QString& libelle,
                         const QString& nom,
                         const QString& explication,
                         QVBoxLayout* colonne,
                         QWidget* parent)
{
    auto* bloc = new QWidget(parent);
    bloc->setObjectName(nom + QStringLiteral("Bloc"));
    auto* disposition = new QVBoxLayout(bloc);
    disposition->setContentsMargins(0, 0, 0, 0);
    auto* boite = new QCheckBox(libelle, bloc);
    boite->setObjectName(nom);
    disposition->addWidget(boite);
    QLabel* texte = ligneTexte(nom + QStringLiteral("Texte"), bloc, AppTextStyles::texteLeger());
    texte->setText(explication);
    disposition->addWidget(texte);
    colonne->addWidget(bloc);
    return boite;
}
} // namespace

// An empty or unreadable text counts as 0, so a row still being typed adds nothing to the sums.
Nombre CreateVenteScreen::montantDe(const _PaiementSaisi& paiement)
{
    return lireNombrePoint(paiement.montantTexte.trimmed()).value_or(Nombre(0));
}

namespace
{

// An amount of the screen in minor units; one beyond what an amount can hold counts as 0, as an unreadable
// text.
MontantMineur enMineur(Nombre montant, int decimales)
{
    // The constructor throws on an amount it cannot hold. Catching it here matters because these
    // sums run again on each keystroke, where an exception would escape into a signal handler.
    try {
        return MontantMineur(montant, decimales);
    } catch (const ErreurValeur&) {
        return MontantMineur(Nombre(0), decimales);
    }
}

} // namespace

// Adds the amounts as typed, before any change is given back: 5000 in cash for a sale of 4500
// counts as 5000 here. Rows are converted to minor units before they are added, so with two
// decimals 10.50 is summed as 1050.
Nombre CreateVenteScreen::_totalPaye() const
{
    MontantMineur somme = enMineur(Nombre(0), m_etat.decimales);
    for (const _PaiementSaisi& p : m_etat.paiements)
        somme += enMineur(montantDe(p), m_etat.decimales);
    return somme.versNombre();
}

// What the client still owes, never below 0. For a total of 10000, payments of 6000 leave 4000 and
// payments of 12000 leave 0. Without computed totals the amount due is taken as 0.
Nombre CreateVenteScreen::_soldeRestant() const
{
    const std::optional<ResultatTotaux> t = totaux();
    const int d = m_etat.decimales;
    const MontantMineur reste = enMineur(t ? t->totalTtc : Nombre(0), d) - enMineur(_totalPaye(), d);
    return reste.estPositif() ? reste.versNombre() : Nombre(0);
}

// Compares the cash rows with what the other modes leave to pay. For a total of 10000 with 7000 by
// card and 5000 in cash, 3000 is due in cash, so 2000 is given back.
Nombre CreateVenteScreen::_renduEspeces() const
{
    const std::optional<ResultatTotaux> t = totaux();
    const int d = m_etat.decimales;
    MontantMineur caisse = enMineur(Nombre(0), d);
    MontantMineur autres = caisse;
    for (const _PaiementSaisi& p : m_etat.paiements)
        (p.mode == especes ? caisse : autres) += enMineur(montantDe(p), d);
    const MontantMineur dueEnEspeces = enMineur(t ? t->totalTtc : Nombre(0), d) - autres;
    return caisse > dueEnEspeces ? (caisse - dueEnEspeces).versNombre() : Nombre(0);
}

// The part of one row that stays in the till: the smaller of its amount and what the other rows
// leave due, cash rows included. For a total of 10000 with 7000 by card, a cash row of 5000 keeps
// 3000; if the others already cover the total, it keeps 0. The index must be that of an existing
// row.
Nombre CreateVenteScreen::_montantEncaisseEspeces(int index) const
{
    const std::optional<ResultatTotaux> t = totaux();
    const int d = m_etat.decimales;
    MontantMineur du = enMineur(t ? t->totalTtc : Nombre(0), d);
    for (int i = 0; i < m_etat.paiements.size(); ++i)
        if (i != index)
            du -= enMineur(montantDe(m_etat.paiements.at(i)), d);
    if (!du.estPositif())
        return Nombre(0);
    const MontantMineur montant = enMineur(montantDe(m_etat.paiements.at(index)), d);
    return (montant < du ? montant : du).versNombre();
}

// Gives the message for a non-cash row that exceeds what is due, or nothing if the row is in cash
// or the shop does not block it. For a total of 10000 with 7000 by card and 4000 by cheque, the
// cheque is compared with 3000 and the card with 6000, so both rows show an error. The cards and
// _validerVente use this same check.
std::optional<QString> CreateVenteScreen::_erreurDepassement(int index) const
{
    const _PaiementSaisi& p = m_etat.paiements.at(index);
    if (p.mode == especes || !m_etat.configCaisse.bloquerDepassementPaiement)
        return std::nullopt;
    // Cash can always give change: only the other non-cash rows count against this one.
    const std::optional<ResultatTotaux> t = totaux();
    const int d = m_etat.decimales;
    MontantMineur du = enMineur(t ? t->totalTtc : Nombre(0), d);
    for (int i = 0; i < m_etat.paiements.size(); ++i)
        if (i != index && m_etat.paiements.at(i).mode != especes)
            du -= enMineur(montantDe(m_etat.paiements.at(i)), d);
    const MontantMineur montant = enMineur(montantDe(p), d);
    // The positive test spares a row left empty, even when the others already go beyond the total.
    if (montant.estPositif() && montant > du)
        return QStringLiteral("Le montant dépasse le solde restant à payer (") +
               texteFixe(du.versNombre(), 0) + QStringLiteral(").");
    return std::nullopt;
}

// Choosing the "avoir" mode is not enough: the row counts once its amount is above 0.
bool CreateVenteScreen::_paiementAvoirSaisi() const
{
    return std::any_of(m_etat.paiements.begin(), m_etat.paiements.end(), [](const _PaiementSaisi& p) {
        return p.mode == QLatin1String("avoir") && montantDe(p) > Nombre(0);
    });
}

// True when the selected id is found among the active clients and is not the "Client Divers"
// entry. An id absent from that list counts as no client.
bool CreateVenteScreen::_vraiClientRattache() const
{
    if (!m_etat.clientSelectionneId)
        return false;
    return std::any_of(m_etat.clientsActifs.begin(), m_etat.clientsActifs.end(),
                       [this](const ClientsTableData& c) {
                           return c.id == *m_etat.clientSelectionneId && !c.estClientDivers;
                       });
}

// Feeds the shared rule with the same four facts that _validerVente passes to erreurClientMasque;
// the two calls must stay in step, or a sale could be refused for a field that is shown.
bool CreateVenteScreen::_choixClientVisible() const
{
    return choixClientVisible(_paiementAvoirSaisi(), m_etat.configCaisse.afficherChoixClient, _soldeRestant(),
                              _vraiClientRattache());
}

// The cards are redrawn before the refresh, because the new labels are created without text and
// the refresh fills them.
void CreateVenteScreen::_ajouterPaiement()
{
    m_etat.paiements.append(_PaiementSaisi());
    dessinerPaiements();
    rafraichir();
}

void CreateVenteScreen::_supprimerPaiement(int index)
{
    // At least one row always remains, and an index outside the list is ignored.
    if (m_etat.paiements.size() <= 1 || index < 0 || index >= m_etat.paiements.size())
        return;
    // Must come before removeAt, after which the same index names the next row or none.
    m_etat.paiements[index].dispose();
    m_etat.paiements.removeAt(index);
    dessinerPaiements();
    rafraichir();
}

void CreateVenteScreen::construireClient(QVBoxLayout* colonne, QWidget* parent)
{
    m_blocClient = new QWidget(parent);
    m_blocClient->setObjectName(QStringLiteral("blocClient"));
    auto* ligne = new QHBoxLayout(m_blocClient);
    ligne->setContentsMargins(0, 0, 0, 0);
    m_choixClient = new SearchSelectField(QStringLiteral("Client (optionnel)"), m_blocClient);
    m_choixClient->setObjectName(QStringLiteral("choixClient"));
    m_choixClient->definirPlaceholder(QStringLiteral("Rechercher..."));
    // The choice goes to the state first; the refresh then brings the field, its label and the
    // rules on the client back in line with it.
    connect(m_choixClient, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_etat.clientSelectionneId = id;
        rafraichir();
    });
    ligne->addWidget(m_choixClient, 1);
    m_scanClient = new BarcodeScanButton(m_blocClient);
    m_scanClient->setObjectName(QStringLiteral("scanClient"));
    // The lookup is a coroutine, so the slot starts it detached and returns at once.
    connect(m_scanClient, &BarcodeScanButton::codeScanne, this,
            [this](const QString& code) { lancerDetache(_scannerEtSelectionnerClient(code), this); });
    ligne->addWidget(m_scanClient, 0, Qt::AlignBottom);
    colonne->addWidget(m_blocClient);
    // Widgets in this list are disabled while a sale is being validated. An input added to the
    // screen but not to the list would stay editable during that time.
    m_entreesValidation << m_choixClient << m_scanClient;
}

void CreateVenteScreen::construireOptions(QVBoxLayout* colonne, QWidget* parent)
{
    QCheckBox* nonLivre = caseAvecTexte(
        QStringLiteral("Non livré (réservé-payé)"), QStringLiteral("caseNonLivre"),
        QStringLiteral(
            "Le stock sera réservé pour ce client sans être réellement sorti tant que la livraison n'est pas "
            "confirmée."),
        colonne, parent);
    // Only the state is updated: the box changes no amount, so there is nothing to refresh.
    connect(nonLivre, &QCheckBox::toggled, this, [this](bool coche) { m_etat.nonLivre = coche; });
    // The whole block is kept, not just the box, so that hiding it takes the explanation away too.
    m_caseNonLivre = nonLivre->parentWidget();
    QCheckBox* imprimer = caseAvecTexte(
        QStringLiteral("Imprimer"), QStringLiteral("caseImprimer"),
        QStringLiteral("Impression automatique sur l'imprimante thermique configurée."), colonne, parent);
    // Checked before the handler is connected, so this does not write to the state. The value of
    // m_etat.imprimer must therefore start as true on its own, as reinitialiser sets it.
    imprimer->setChecked(true);
    connect(imprimer, &QCheckBox::toggled, this, [this](bool coche) { m_etat.imprimer = coche; });
    m_caseImprimer = imprimer->parentWidget();

    auto* options = new QToolButton(parent);
    options->setObjectName(QStringLiteral("optionsAvancees"));
    options->setText(QStringLiteral("Options avancées"));
    options->setCheckable(true);
    options->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    options->setArrowType(Qt::RightArrow);
    options->setAutoRaise(true);
    colonne->addWidget(options);
    auto* avancees = new QWidget(parent);
    avancees->setObjectName(QStringLiteral("blocOptionsAvancees"));
    auto* disposition = new QVBoxLayout(avancees);
    disposition->setContentsMargins(0, 0, 0, 0);
    auto* notes = new AppTextField(QStringLiteral("Notes"), avancees);
    notes->setObjectName(QStringLiteral("champNotes"));
    notes->definirIndication(QStringLiteral("Optionnel"));
    connect(notes->saisie(), &QLineEdit::textChanged, this,
            [this](const QString& t) { m_etat.notesTexte = t; });
    disposition->addWidget(notes);
    auto* surFacture = new QCheckBox(QStringLiteral("Afficher sur la facture"), avancees);
    surFacture->setObjectName(QStringLiteral("caseNotesFacture"));
    surFacture->setChecked(true);
    connect(surFacture, &QCheckBox::toggled, this,
            [this](bool coche) { m_etat.afficherNotesFacture = coche; });
    disposition->addWidget(surFacture);
    // Starts folded, which matches the unchecked button and its right arrow; the handler below
    // keeps the three together.
    avancees->hide();
    connect(options, &QToolButton::toggled, this, [options, avancees](bool ouvert) {
        options->setArrowType(ouvert ? Qt::DownArrow : Qt::RightArrow);
        avancees->setVisible(ouvert);
    });
    colonne->addWidget(avancees);
    // The button that unfolds the options is left out, so the block can still be opened while its
    // inputs are disabled.
    m_entreesValidation << nonLivre << imprimer << notes << surFacture;
}

// Lays out the payment area from top to bottom. The change, surplus and balance widgets get their
// text and visibility from rafraichirPaiements.
void CreateVenteScreen::construirePaiement(QVBoxLayout* colonne, QWidget* parent)
{
    QLabel* titre = ligneTexte(QStringLiteral("titrePaiement"), parent, AppTextStyles::sousTitre());
    titre->setText(QStringLiteral("Paiement"));
    colonne->addWidget(titre);
    // An empty slot that dessinerPaiements fills with the cards, which keeps them above the button
    // when they are rebuilt.
    m_paiements = new QVBoxLayout;
    m_paiements->setSpacing(8);
    colonne->addLayout(m_paiements);
    // Created without an action; rafraichirPaiements gives it one, or takes it away during a
    // validation.
    auto* ajouter = new SecondaryButton(QStringLiteral("Ajouter un mode de paiement"), {}, parent);
    ajouter->setObjectName(QStringLiteral("ajouterPaiement"));
    m_ajouterPaiement = ajouter;
    colonne->addWidget(ajouter, 0, Qt::AlignLeft);
    m_renduMonnaie = ligneTexte(QStringLiteral("renduMonnaie"), parent, AppTextStyles::sousTitre());
    colonne->addWidget(m_renduMonnaie);
    m_caseSurplus = new QCheckBox(parent);
    m_caseSurplus->setObjectName(QStringLiteral("caseSurplus"));
    // The tick is kept in the state until _validerVente turns it into the surplus of the sale.
    connect(m_caseSurplus, &QCheckBox::toggled, this,
            [this](bool coche) { m_etat.surplusVersAvoir = coche; });
    colonne->addWidget(m_caseSurplus);
    m_soldeRestant = ligneTexte(QStringLiteral("soldeRestant"), parent,
                                AppTextStyles::sousTitre().avecCouleur(QColor(CouleursApp::erreur)));
    colonne->addWidget(m_soldeRestant);
    auto* valider = new PrimaryButton(
        QStringLiteral("Valider la vente"), [this] { lancerDetache(_validerVente(), this); }, parent);
    valider->setObjectName(QStringLiteral("validerVente"));
    m_boutonValider = valider;
    colonne->addWidget(valider);
    // Takes the place of the validate button while a sale is being stored.
    m_indicateurValidation = indicateurProgression(parent, QStringLiteral("indicateurValidation"));
    m_indicateurValidation->hide();
    colonne->addWidget(m_indicateurValidation, 0, Qt::AlignHCenter);
}

// Throws away all the cards and builds them again from the state. This is needed when rows are
// added or removed, since handlers hold row indexes, when a mode changes, since it decides the
// fields, and when validation starts or ends, since inputs are enabled or not at creation.
void CreateVenteScreen::dessinerPaiements()
{
    // Without a page there is no layout to draw into.
    if (!m_page)
        return;
    // This can run from a signal of a widget inside the old container, such as its mode box or
    // delete button. Deleting at once would destroy the sender during its own signal, so the
    // container is hidden now and deleted later.
    if (m_contenuPaiements) {
        m_contenuPaiements->hide();
        m_contenuPaiements->deleteLater();
    }
    auto* contenu = new QWidget(m_choixArticle->parentWidget());
    contenu->setObjectName(QStringLiteral("contenuPaiements"));
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(8);
    // Cleared before the loop because cartePaiement appends one view per card; view i then belongs
    // to row i.
    m_vuesPaiements.clear();
    for (int i = 0; i < m_etat.paiements.size(); ++i)
        colonne->addWidget(cartePaiement(i, contenu));
    m_paiements->addWidget(contenu);
    // A child created under a parent already on display starts hidden, so it is shown explicitly.
    contenu->show();
    m_contenuPaiements = contenu;
}

// Builds the card of one row and appends its view to m_vuesPaiements, so the cards must be created
// in row order. Handlers capture the index and not the row, because a reference into the list
// would not survive a change of the list.
QWidget* CreateVenteScreen::cartePaiement(int index, QWidget* parent)
{
    const _PaiementSaisi& paiement = m_etat.paiements.at(index);
    const bool actif = !m_etat.validation;
    auto* carte = new QFrame(parent);
    carte->setObjectName(QStringLiteral("cartePaiement"));
    carte->setStyleSheet(QStringLiteral("#cartePaiement { background: white; border-radius: 10px; }"));
    auto* colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(16, 12, 16, 12);

    auto* entete = new QHBoxLayout;
    auto* mode = new QComboBox(carte);
    mode->setObjectName(QStringLiteral("modePaiement"));
    for (const auto& [valeur, libelle] : modesPaiement())
        mode->addItem(libelle, valeur);
    // findData gives -1 for a mode it does not know, which max turns into the first entry.
    mode->setCurrentIndex(std::max(0, mode->findData(paiement.mode)));
    mode->setEnabled(actif);
    // activated reports a choice made by the user, so filling the box above does not trigger a
    // redraw. The bounds test covers a card that outlives its row until it is deleted.
    connect(mode, &QComboBox::activated, this, [this, index, mode](int) {
        if (index >= m_etat.paiements.size())
            return;
        m_etat.paiements[index].mode = mode->currentData().toString();
        // The mode decides the label of the amount, the cash or error lines and the reference
        // field, so a refresh alone would not do.
        dessinerPaiements();
        rafraichir();
    });
    entete->addWidget(mode, 1);
    // Offered from two rows on, in line with _supprimerPaiement, which refuses to remove the last
    // one.
    if (m_etat.paiements.size() > 1) {
        auto* supprimer = new QToolButton(carte);
        supprimer->setObjectName(QStringLiteral("supprimerPaiement"));
        supprimer->setIcon(iconeApp(QStringLiteral("supprimer"), QColor(CouleursApp::erreur)));
        supprimer->setAccessibleName(QStringLiteral("Supprimer"));
        supprimer->setAutoRaise(true);
        supprimer->setEnabled(actif);
        connect(supprimer, &QToolButton::clicked, this, [this, index] { _supprimerPaiement(index); });
        entete->addWidget(supprimer);
    }
    colonne->addLayout(entete);

    const bool enEspeces = paiement.mode == especes;
    auto* montant =
        new AppTextField(enEspeces ? QStringLiteral("Montant reçu") : QStringLiteral("Montant"), carte);
    montant->setObjectName(QStringLiteral("champMontant"));
    montant->definirIndication(QStringLiteral("Ex : 5000"));
    // Set before the handler is connected, so restoring the text does not start a refresh while
    // the card is half built.
    montant->definirTexte(paiement.montantTexte);
    montant->setEnabled(actif);
    // Typing refreshes without redrawing: rebuilding the cards would replace the field under the
    // user's cursor.
    connect(montant->saisie(), &QLineEdit::textChanged, this, [this, index](const QString& t) {
        if (index < m_etat.paiements.size())
            m_etat.paiements[index].montantTexte = t;
        rafraichir();
    });
    colonne->addWidget(montant);

    // A cash row has the two labels for money kept and given back, any other row the error label.
    // rafraichirPaiements tells them apart by which pointers are set.
    VuePaiement vue;
    if (enEspeces) {
        vue.encaisse = ligneTexte(QStringLiteral("montantEncaisse"), carte);
        vue.rendu = ligneTexte(QStringLiteral("renduClient"), carte,
                               AppTextStyles::texteCourant()
                                   .avecGraisse(QFont::Bold)
                                   .avecCouleur(QColor(CouleursApp::secondaire)));
        colonne->addWidget(vue.encaisse);
        colonne->addWidget(vue.rendu);
    } else {
        vue.erreur = ligneTexte(QStringLiteral("erreurDepassement"), carte,
                                AppTextStyles::texteLeger().avecCouleur(QColor(CouleursApp::erreur)));
        colonne->addWidget(vue.erreur);
    }
    m_vuesPaiements.append(vue);

    // Cash and client credit take no reference. The text of a reference affects no amount, so its
    // handler does not refresh.
    if (!enEspeces && paiement.mode != QLatin1String("avoir")) {
        auto* reference = new AppTextField(QStringLiteral("Référence"), carte);
        reference->setObjectName(QStringLiteral("champReference"));
        reference->definirIndication(QStringLiteral("Optionnel"));
        reference->definirTexte(paiement.referenceTexte);
        reference->setEnabled(actif);
        connect(reference->saisie(), &QLineEdit::textChanged, this, [this, index](const QString& t) {
            if (index < m_etat.paiements.size())
                m_etat.paiements[index].referenceTexte = t;
        });
        colonne->addWidget(reference);
    }
    return carte;
}

// Brings the existing widgets in line with the state without creating any. It needs the construire
// methods to have run.
void CreateVenteScreen::rafraichirPaiements()
{
    const bool actif = !m_etat.validation;
    // Both sizes bound the loop, because the rows can change before the cards are redrawn.
    for (int i = 0; i < m_vuesPaiements.size() && i < m_etat.paiements.size(); ++i) {
        const VuePaiement& vue = m_vuesPaiements.at(i);
        const Nombre montant = montantDe(m_etat.paiements.at(i));
        if (vue.encaisse) {
            // With 5000 typed and 3000 due, the row shows 3000 kept and 2000 given back; the
            // second line is hidden when nothing is returned.
            const Nombre encaisse = _montantEncaisseEspeces(i);
            vue.encaisse->setText(QStringLiteral("Montant encaissé : ") + texteFixe(encaisse, 0));
            vue.encaisse->setVisible(montant > Nombre(0));
            vue.rendu->setText(QStringLiteral("Rendu au client : ") + texteFixe(montant - encaisse, 0));
            vue.rendu->setVisible(montant > Nombre(0) && montant > encaisse);
        }
        if (vue.erreur) {
            const std::optional<QString> erreur = _erreurDepassement(i);
            vue.erreur->setText(erreur.value_or(QString()));
            vue.erreur->setVisible(erreur.has_value());
        }
    }
    const Nombre rendu = _renduEspeces();
    m_renduMonnaie->setText(QStringLiteral("Rendu de monnaie (espèces) : ") + texteFixe(rendu, 2));
    m_renduMonnaie->setVisible(rendu > Nombre(0));
    const bool enLigne = conteneur().lire(estEnLigneProvider);
    m_caseSurplus->setText(QStringLiteral("Ajouter le surplus (") + texteFixe(rendu, 0) +
                           QStringLiteral(") à l'avoir du client"));
    // Moving the change to the client's credit is offered when there is change, a real client, the
    // shop's permission and a connection, all at once.
    m_caseSurplus->setVisible(rendu > Nombre(0) && _vraiClientRattache() &&
                              m_etat.configCaisse.autoriserSurplusVersAvoir && enLigne);
    m_caseSurplus->setEnabled(actif);
    // isHidden() reflects the setVisible call just above, whereas isVisible() would also be false
    // when a parent is not shown. Unchecking goes through the toggled handler and clears the
    // state, so a choice made earlier is not applied once the box has gone.
    if (m_caseSurplus->isHidden() && m_etat.surplusVersAvoir)
        m_caseSurplus->setChecked(false);
    const Nombre solde = _soldeRestant();
    m_soldeRestant->setText(QStringLiteral("Solde restant (créance) : ") + texteFixe(solde, 2));
    m_soldeRestant->setVisible(solde > Nombre(0));

    // Refilled at each refresh, so a client just created appears in the field.
    QList<SearchSelectItem> clients;
    for (const ClientsTableData& c : m_etat.clientsActifs)
        clients.append({c.id, c.estClientDivers ? QStringLiteral("Client Divers") : c.nom});
    m_choixClient->definirItems(clients);
    m_choixClient->definirIdSelectionne(m_etat.clientSelectionneId);
    // The label announces the rule that _validerVente applies: a balance left to pay needs a
    // client.
    m_choixClient->definirLibelle(solde > Nombre(0) ? QStringLiteral("Client (obligatoire)")
                                                    : QStringLiteral("Client (optionnel)"));
    m_blocClient->setVisible(_choixClientVisible());
    m_scanClient->setVisible(m_scanClientVisible);
    m_caseNonLivre->setVisible(m_etat.configCaisse.afficherCaseNonLivre);
    m_caseImprimer->setVisible(m_etat.configCaisse.afficherOptionImpression);
    for (QWidget* w : m_entreesValidation)
        w->setEnabled(actif);
    m_ajouterPaiement->setEnabled(actif);
    // The static_cast checks nothing at run time: it relies on construirePaiement storing a
    // SecondaryButton here. An empty function removes the action during a validation.
    static_cast<BoutonApp*>(m_ajouterPaiement)
        ->definirAction(actif ? std::function<void()>([this] { _ajouterPaiement(); })
                              : std::function<void()>());
    m_boutonValider->setVisible(actif);
    m_indicateurValidation->setVisible(!actif);
}
