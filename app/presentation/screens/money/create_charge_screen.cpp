/*
 * Builds and drives the form that creates an expense or edits a stored one, depending on whether
 * m_charge is set. Choices live in members such as m_frequence, m_typeLie and m_fin; handlers
 * change them, then call mettreAJourChoix, which writes them back to the widgets, while the text
 * fields are read only on saving. mettreAJourEtat separately decides which page shows: loading,
 * restricted or form. _charger fills the pickers, copies the stored link and follows the payments;
 * _enregistrer validates, locks the form, sends and leaves the screen. The coroutines watch the
 * screen through a QPointer, since it can be destroyed while they are suspended.
 */
#include "app/presentation/screens/money/create_charge_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/bon_commande_repository_provider.h"
#include "app/core/repositories/achats/bon_commande_repository.h"
#include "app/core/repositories/money/charge_repository.h"
#include "app/data/repositories/achats/reception_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/domain/finance/vocabulaire_charges.h"
#include "app/presentation/providers/achats/reception_repository_provider.h"
#include "app/presentation/providers/money/charge_repository_provider.h"
#include "app/presentation/providers/money/config_tva_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/catalogue/extensible_catalog_field_firestore.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/dialogue_date.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"

namespace
{
// The first value of each pair is what gets stored, the second what is shown. "Aucun" must stay
// first, because mettreAJourChoix falls back to index 0 when it finds no match.
const QList<std::pair<QString, QString>>& typesLies()
{
    // Being static, the list is the same object on each call, which lets construireDocumentLie
    // take begin() and end() from two separate calls.
    static const QList<std::pair<QString, QString>> types{
        {QString(), QStringLiteral("Aucun")},
        {QStringLiteral("reception"), QStringLiteral("Réception")},
        {QStringLiteral("bon_commande"), QStringLiteral("Bon de commande")},
        {QStringLiteral("production"), QStringLiteral("Production")},
        {QStringLiteral("entree_rapide"), QStringLiteral("Entrée rapide de stock")},
    };
    return types;
}

// Turns a field left blank into "no value": "  " gives nullopt, " abc " gives "abc".
std::optional<QString> texteOuAucun(const AppTextField* champ)
{
    const QString texte = champ->texte().trimmed();
    return texte.isEmpty() ? std::nullopt : std::optional<QString>(texte);
}

QLabel* note(const QString& texte, const QString& nom, QWidget* parent)
{
    return texteEcran(texte, nom, AppTextStyles::texteLeger(), parent);
}
} // namespace

// The order matters: the three pages come first, then the form inside its page, then the observer
// that shows or hides them, and last the loading, which writes into the pickers.
CreateChargeScreen::CreateChargeScreen(Conteneur& conteneur, std::optional<AppCharge> charge, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_charge(std::move(charge))
{
    setObjectName(QStringLiteral("createChargeScreen"));
    AppTheme::fondEcran(*this);
    const CadreOperationStock cadre = cadreOperationStock(
        this, m_charge ? QStringLiteral("Modifier la charge") : QStringLiteral("Nouvelle charge"));
    m_pageChargement = cadre.chargement;
    m_restreint = cadre.restreint;
    m_formulaire = cadre.formulaire;
    // A new expense starts at the current moment of the injected clock, an edited one at its
    // stored start.
    m_debut = m_charge ? m_charge->dateDebut : conteneur.lire(horlogeProvider)->maintenantDateTime();
    if (m_charge) {
        m_frequence = m_charge->frequence;
        // An empty stored category becomes "none chosen", so _enregistrer asks for one before it
        // accepts the change.
        m_categorie =
            m_charge->categorie.isEmpty() ? std::nullopt : std::optional<QString>(m_charge->categorie);
        m_fin = m_charge->dateFin;
    }
    construireFormulaire(m_formulaire, cadre.colonne);
    // The callback ends in mettreAJourEtat, which uses the three pages unchecked, so they must be
    // assigned before it is registered. It runs again when the watched currency decimals change.
    partie([this](Lecteur& l) {
        m_permis = permissionStock(l, QStringLiteral("saisir_charges_globales"), QStringLiteral("finance"));
        m_decimales = l.watch(decimalesDeviseBoutiqueProvider).valeur();
        mettreAJourEtat();
    });
    lancerDetache(_charger(), this);
}

CreateChargeScreen::~CreateChargeScreen() = default;

// Creates the fields with the stored values, or blank ones for a new expense. mettreAJourChoix can
// run only at the end, once the widgets it touches exist, including those from
// construireDocumentLie.
void CreateChargeScreen::construireFormulaire(QWidget* contenu, QVBoxLayout* colonne)
{
    m_libelle =
        champTexte(QStringLiteral("champLibelle"), QStringLiteral("Libellé"),
                   QStringLiteral("Ex : Loyer boutique"), m_charge ? m_charge->libelle : QString(), contenu);
    colonne->addWidget(m_libelle);
    m_montant =
        champTexte(QStringLiteral("champMontant"), QStringLiteral("Montant"), QStringLiteral("Ex : 150000"),
                   m_charge ? m_charge->montantEnc.texte() : QString(), contenu);
    colonne->addWidget(m_montant);
    m_notes = champTexte(QStringLiteral("champNotes"), QStringLiteral("Notes"), QStringLiteral("Optionnel"),
                         m_charge ? m_charge->notes.value_or(QString()) : QString(), contenu);
    colonne->addWidget(m_notes);
    // Swapped from (value, label) to (label, value), so that the item data holds the stored value
    // that the handler and findData work with.
    QList<std::pair<QString, QString>> frequences;
    for (const auto& [valeur, libelle] : frequencesCharge())
        frequences.append({libelle, valeur});
    colonne->addWidget(champChoix(QStringLiteral("Fréquence"), QStringLiteral("choixFrequence"), frequences,
                                  &m_frequences, contenu));
    // activated fires on a user's choice, not on setCurrentIndex, so mettreAJourChoix can set the
    // index without coming back here.
    connect(m_frequences, &QComboBox::activated, this, [this](int index) {
        m_frequence = m_frequences->itemData(index).toString();
        // A one-off expense has no end of its own to choose. Going from a monthly one ending
        // 5/6/2025 to "ponctuelle" and back therefore leaves the end open.
        if (m_frequence == QLatin1String("ponctuelle"))
            m_fin.reset();
        mettreAJourChoix();
    });
    const std::optional<UtilisateurCloud> utilisateur =
        conteneur().lire(firebaseAuthProvider)->utilisateurActuel();
    m_champCategorie = new ExtensibleCatalogFieldFirestore(
        conteneur(),
        ParametresChampCatalogue{
            QStringLiteral("Catégorie"), conteneur().lire(activeBoutiqueIdProvider).value_or(QString()),
            QStringLiteral("categories_charges"), utilisateur ? utilisateur->uid : QString(),
            QStringLiteral("Rechercher ou ajouter..."), true},
        contenu);
    m_champCategorie->setObjectName(QStringLiteral("champCategorie"));
    connect(m_champCategorie, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_categorie = id;
        mettreAJourChoix();
    });
    colonne->addWidget(m_champCategorie);
    construireDocumentLie(contenu, colonne);

    m_boutonDebut = new QPushButton(contenu);
    m_boutonDebut->setObjectName(QStringLiteral("boutonDebut"));
    m_boutonDebut->setIcon(iconeApp(QStringLiteral("calendrier"), QColor(CouleursApp::primaire)));
    connect(m_boutonDebut, &QPushButton::clicked, this, [this] { lancerDetache(_choisirDate(true), this); });
    colonne->addWidget(m_boutonDebut);
    m_notePonctuelle =
        note(QStringLiteral("Une charge ponctuelle s'applique une seule fois, à sa date de début."),
             QStringLiteral("notePonctuelle"), contenu);
    colonne->addWidget(m_notePonctuelle);
    m_boutonFin = new QPushButton(contenu);
    m_boutonFin->setObjectName(QStringLiteral("boutonFin"));
    connect(m_boutonFin, &QPushButton::clicked, this, [this] { lancerDetache(_choisirDate(false), this); });
    colonne->addWidget(m_boutonFin);
    m_retirerFin = new QPushButton(QStringLiteral("Retirer la date de fin"), contenu);
    m_retirerFin->setObjectName(QStringLiteral("retirerFin"));
    m_retirerFin->setFlat(true);
    connect(m_retirerFin, &QPushButton::clicked, this, [this] {
        m_fin.reset();
        mettreAJourChoix();
    });
    colonne->addWidget(m_retirerFin);

    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, contenu);
    colonne->addWidget(m_erreur);
    m_enregistrer = new BoutonOuProgression(
        m_charge ? QStringLiteral("Enregistrer les modifications") : QStringLiteral("Créer la charge"),
        [this] { lancerDetache(_enregistrer(), this); }, contenu);
    colonne->addWidget(m_enregistrer);
    // m_charge does not change after construction, so its presence tells for the life of the
    // screen whether the payment widgets exist.
    if (m_charge)
        construirePaiements(contenu, colonne);
    mettreAJourChoix();
}

// Builds the type combo, the two notes and the two pickers together; mettreAJourChoix then shows
// the one that fits m_typeLie. The stored type and id are not put in the members here but in
// _charger, once the picker lists are ready.
void CreateChargeScreen::construireDocumentLie(QWidget* contenu, QVBoxLayout* colonne)
{
    colonne->addWidget(texteEcran(QStringLiteral("Document lié (optionnel)"),
                                  QStringLiteral("titreDocumentLie"),
                                  AppTextStyles::texteCourant().avecGraisse(QFont::Bold), contenu));
    colonne->addWidget(
        note(QStringLiteral("Purement informatif — utile pour un futur export/analyse. Aucun impact "
                            "sur les calculs financiers."),
             QStringLiteral("noteDocumentLie"), contenu));
    QList<std::pair<QString, QString>> types;
    for (const auto& [valeur, libelle] : typesLies())
        types.append({libelle, valeur});
    const std::optional<QString> type = m_charge ? m_charge->documentLieType : std::nullopt;
    // A stored type outside the known list gets an entry of its own: "devis" would add "Autre
    // document (devis)". Without it findData would return -1 and the combo would show "Aucun"
    // while m_typeLie still held "devis".
    const bool autre = type && std::none_of(typesLies().begin(), typesLies().end(),
                                            [&type](const auto& t) { return t.first == *type; });
    if (autre)
        types.append({QStringLiteral("Autre document (") + *type + QLatin1Char(')'), *type});
    colonne->addWidget(
        champChoix(QString(), QStringLiteral("choixDocumentLie"), types, &m_typesLies, contenu));
    connect(m_typesLies, &QComboBox::activated, this, [this](int index) {
        const QString type = m_typesLies->itemData(index).toString();
        m_typeLie = type.isEmpty() ? std::nullopt : std::optional<QString>(type);
        // The id belongs to a document of the former type, so it is dropped; kept, it would be
        // saved with a type it does not match.
        m_idLie.reset();
        mettreAJourChoix();
    });
    m_noteProduction =
        note(QStringLiteral("Cette dépense est liée à une production — la liaison se gère depuis "
                            "l'écran de détail de la production concernée."),
             QStringLiteral("noteProduction"), contenu);
    colonne->addWidget(m_noteProduction);
    m_noteEntreeRapide =
        note(QStringLiteral("Cette dépense est liée à une entrée rapide de stock — la liaison est "
                            "gérée depuis cette entrée de stock."),
             QStringLiteral("noteEntreeRapide"), contenu);
    colonne->addWidget(m_noteEntreeRapide);
    // Both pickers write to the same m_idLie. That works because at most one is visible, the one
    // matching m_typeLie. The lambda is gone after this method, but its connections capture only
    // the screen.
    const auto picker = [this, contenu, colonne](const QString& libelle, const QString& nom) {
        auto* champ = new SearchSelectField(libelle, contenu);
        champ->setObjectName(nom);
        champ->definirPlaceholder(QStringLiteral("Rechercher..."));
        connect(champ, &SearchSelectField::idChoisi, this, [this](const QString& id) {
            m_idLie = id;
            mettreAJourChoix();
        });
        colonne->addWidget(champ);
        return champ;
    };
    m_receptionLiee = picker(QStringLiteral("Réception"), QStringLiteral("champReceptionLiee"));
    m_bonCommandeLie = picker(QStringLiteral("Bon de commande"), QStringLiteral("champBonCommandeLie"));
}

// Shows exactly one of the three pages. Until the permission, the decimals and the lists have all
// arrived it is the loading page, so an expense cannot be saved before its stored link has been
// copied from m_charge.
void CreateChargeScreen::mettreAJourEtat()
{
    const bool pret = m_permis.has_value() && m_decimales.has_value() && !m_chargement;
    m_pageChargement->setVisible(!pret);
    // Testing pret first keeps *m_permis from being read while it is still empty.
    m_restreint->setVisible(pret && !*m_permis);
    m_formulaire->setVisible(pret && *m_permis);
}

// Writes the members to the widgets and changes no member, so it can be called after any change,
// in any number. A handler must update its member first, or the old choice is put back on screen.
void CreateChargeScreen::mettreAJourChoix()
{
    const bool journaliere = m_frequence == QLatin1String("journaliere");
    m_montant->definirLibelle(journaliere ? QStringLiteral("Montant par jour") : QStringLiteral("Montant"));
    m_montant->definirIndication(journaliere ? QStringLiteral("Ex : 5000") : QStringLiteral("Ex : 150000"));
    m_frequences->setCurrentIndex(m_frequences->findData(m_frequence));
    m_champCategorie->definirIdSelectionne(m_categorie);
    // findData gives -1 for a value without an entry; max turns that into 0, the "Aucun" entry.
    m_typesLies->setCurrentIndex(std::max(0, m_typesLies->findData(m_typeLie.value_or(QString()))));
    // Only receptions and purchase orders are linked from this form. With "bon_commande" the combo
    // stays usable; with "production", "entree_rapide" or an unlisted type it is locked, as the
    // notes say the link is managed elsewhere.
    const bool gereAilleurs =
        m_typeLie && *m_typeLie != QLatin1String("reception") && *m_typeLie != QLatin1String("bon_commande");
    m_typesLies->setEnabled(!m_envoiEnCours && !gereAilleurs);
    // An empty optional compares unequal to any string, so with no type chosen both notes and both
    // pickers are hidden.
    m_noteProduction->setVisible(m_typeLie == QStringLiteral("production"));
    m_noteEntreeRapide->setVisible(m_typeLie == QStringLiteral("entree_rapide"));
    m_receptionLiee->setVisible(m_typeLie == QStringLiteral("reception"));
    m_bonCommandeLie->setVisible(m_typeLie == QStringLiteral("bon_commande"));
    // The picker that does not match the type is given no selection, so a reception id never
    // reaches the purchase order picker, nor the reverse.
    m_receptionLiee->definirIdSelectionne(m_typeLie == QStringLiteral("reception") ? m_idLie : std::nullopt);
    m_bonCommandeLie->definirIdSelectionne(m_typeLie == QStringLiteral("bon_commande") ? m_idLie
                                                                                       : std::nullopt);
    m_boutonDebut->setText(QStringLiteral("Début : ") + dateSansZeros(m_debut.date()));
    const bool ponctuelle = m_frequence == QLatin1String("ponctuelle");
    m_notePonctuelle->setVisible(ponctuelle);
    m_boutonFin->setVisible(!ponctuelle);
    m_boutonFin->setText(m_fin ? QStringLiteral("Fin : ") + dateSansZeros(m_fin->date())
                               : QStringLiteral("Fin (optionnel — laisser vide = récurrente indéfiniment)"));
    m_retirerFin->setVisible(!ponctuelle && m_fin.has_value());
}

// Locks or unlocks the form around a save. m_typesLies is missing from the list on purpose: its
// state also depends on the linked type, so mettreAJourChoix sets it, and m_envoiEnCours must be
// updated before that call.
void CreateChargeScreen::definirEnvoi(bool enCours)
{
    m_envoiEnCours = enCours;
    for (QWidget* w : std::initializer_list<QWidget*>{m_libelle, m_montant, m_notes, m_frequences,
                                                      m_champCategorie, m_receptionLiee, m_bonCommandeLie,
                                                      m_boutonDebut, m_boutonFin, m_retirerFin})
        w->setEnabled(!enCours);
    m_enregistrer->definirOccupe(enCours);
    mettreAJourChoix();
}

// Takes one reading of the receptions and then of the purchase orders, and opens a lasting
// subscription for the payments of a stored expense. A failed reading is reported but does not
// stop the rest, so the form still opens.
QCoro::Task<> CreateChargeScreen::_charger()
{
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    QPointer<CreateChargeScreen> moi(this);
    std::exception_ptr echec;
    try {
        QCoro::Task<QList<AppReception>> receptions =
            c.lire(receptionRepositoryProvider)->ecouterReceptions(*boutique).premier();
        m_receptions = co_await std::move(receptions);
        if (!moi)
            co_return;
        QCoro::Task<QList<AppBonCommande>> bons =
            c.lire(bonCommandeRepositoryProvider)->ecouterBonsCommande(*boutique).premier();
        m_bonsCommande = co_await std::move(bons);
    } catch (...) {
        // The purchase orders are read after the receptions. If only they fail, the receptions
        // already received still fill their picker; if the receptions fail, the orders are not
        // requested.
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    // A list that could not be read leaves its picker empty; the form says why.
    if (echec)
        definirMessage(m_erreur, texteEchecOperation(echec));
    QList<SearchSelectItem> receptions;
    // A reception without a supplier delivery note number is listed under its own id, so its entry
    // still has a text.
    for (const AppReception& r : m_receptions)
        receptions.append({r.id, r.numeroBonLivraisonFournisseur.value_or(r.id)});
    m_receptionLiee->definirItems(std::move(receptions));
    QList<SearchSelectItem> bons;
    for (const AppBonCommande& bc : m_bonsCommande)
        bons.append({bc.id, bc.numeroAffiche()});
    m_bonCommandeLie->definirItems(std::move(bons));
    if (m_charge) {
        // From here on the members hold the stored link. mettreAJourChoix below shows it, and
        // _enregistrer sends it back unchanged unless the user picks another.
        m_typeLie = m_charge->documentLieType;
        m_idLie = m_charge->documentLieId;
        // The subscription is held in a member so that it outlasts this coroutine. Each list
        // replaces m_paiements entirely. afficherPaiements needs the history widget, which exists
        // here because m_charge was also set during construction.
        m_suiviPaiements = c.lire(chargeRepositoryProvider)
                               ->ecouterPaiementsCharge(*boutique, m_charge->id)
                               .ecouter([moi](const QList<AppPaiementCharge>& paiements) {
                                   if (!moi)
                                       return;
                                   moi->m_paiements = paiements;
                                   moi->afficherPaiements();
                               });
    }
    // Must precede mettreAJourEtat, which reads it to leave the loading page.
    m_chargement = false;
    mettreAJourChoix();
    mettreAJourEtat();
}

// Serves both date buttons: debut tells which member receives the answer. Cancelling leaves both
// dates as they were.
QCoro::Task<> CreateChargeScreen::_choisirDate(bool debut)
{
    QPointer<CreateChargeScreen> moi(this);
    // With no end date yet, the dialog opens on the start: for a start on 5/3/2025 the end is
    // first proposed as 5/3/2025.
    const QDate initiale = debut ? m_debut.date() : m_fin.value_or(m_debut).date();
    QPointer<DialogueDate> dialogue = new DialogueDate(initiale, QDate(2020, 1, 1), QDate(2100, 1, 1), this);
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    // The dialog is a child of the screen and can vanish with it during the wait, so both pointers
    // are checked before the date is read.
    if (!moi || !dialogue)
        co_return;
    // A picked date is stored as midnight, local time, while the untouched start of a new expense
    // keeps the time of day given by the clock.
    const QDateTime choisie(dialogue->date(), QTime(0, 0));
    dialogue->deleteLater();
    if (reponse != QDialog::Accepted)
        co_return;
    if (debut)
        m_debut = choisie;
    else
        m_fin = choisie;
    mettreAJourChoix();
}

// Checks label, amount and category in that order and reports the first one that fails, before
// anything is locked or sent. The form is unlocked after both success and failure, and the screen
// closes only on success.
QCoro::Task<> CreateChargeScreen::_enregistrer()
{
    if (m_envoiEnCours)
        co_return;
    const QString libelle = m_libelle->texte().trimmed();
    if (libelle.isEmpty()) {
        definirMessage(m_erreur, QStringLiteral("Le libellé est obligatoire."));
        co_return;
    }
    // Any number above 0, stored as typed (even below the currency's smallest unit).
    const std::optional<Nombre> montant = lireMontantPositif(m_montant->texte());
    if (!montant) {
        definirMessage(m_erreur, QStringLiteral("Saisissez un montant valide."));
        co_return;
    }
    if (!m_categorie) {
        definirMessage(m_erreur, QStringLiteral("Sélectionnez une catégorie."));
        co_return;
    }
    // A one-off expense is stored with its end equal to its start, whatever m_fin holds: starting
    // 5/3/2025, it ends 5/3/2025. For other frequencies an empty m_fin means no end.
    const std::optional<QDateTime> fin =
        m_frequence == QLatin1String("ponctuelle") ? std::optional<QDateTime>(m_debut) : m_fin;
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    const std::optional<UtilisateurCloud> utilisateur = c.lire(firebaseAuthProvider)->utilisateurActuel();
    if (!boutique || !utilisateur)
        co_return;
    QPointer<CreateChargeScreen> moi(this);
    definirEnvoi(true);
    definirMessage(m_erreur, std::nullopt);
    const std::optional<QString> notes = texteOuAucun(m_notes);
    std::exception_ptr echec;
    try {
        // The local shared pointer keeps the repository alive while the coroutine is suspended.
        const std::shared_ptr<ChargeRepository> depot = c.lire(chargeRepositoryProvider);
        if (m_charge) {
            // The two repository calls order their arguments differently: here the end follows the
            // start, in creerCharge it follows the amount. In both the linked id comes before its
            // type; these have the same type, so swapping them would still compile.
            QCoro::Task<> modification = depot->modifierCharge(
                utilisateur->uid, *boutique, *m_categorie, m_charge->id, m_debut, fin, m_idLie, m_typeLie,
                m_frequence, libelle, m_charge->modifTimestampStocke, *montant,
                QStringLiteral("administration"), notes);
            co_await std::move(modification);
        } else {
            QCoro::Task<> creation =
                depot->creerCharge(utilisateur->uid, *boutique, *m_categorie, m_debut, m_frequence, libelle,
                                   *montant, fin, m_idLie, m_typeLie, notes);
            co_await std::move(creation);
        }
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    // Unlocking precedes the failure exit below, so the user can correct the entries and save
    // again.
    definirEnvoi(false);
    if (echec) {
        definirMessage(m_erreur, texteEchecOperation(echec));
        co_return;
    }
    if (m_charge)
        afficherMessage(this, QStringLiteral("Charge modifiée."), BarreMessage::Genre::Succes, 4000);
    // Leaving comes last because it may destroy the screen, which the message above still needs.
    c.lire(appRouterProvider)->pop();
}
