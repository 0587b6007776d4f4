/*
 * Provides the network administration's dialogs for creating an actor, crediting a bonus and
 * linking a shop to a dealer, with the actor type labels and the creation error text. The dialogs
 * only gather and check input: none of them calls the backend, and the caller reads the result
 * after acceptance. In the search fields, a choice travels as an id: the field signals it, the
 * dialog stores it in an optional member and hands it back to the field to display. Each confirmer
 * leaves the dialog open with a message until the required input is there.
 */
#include "app/presentation/screens/reseau/dialogues_reseau_admin.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/services/erreur_fonction_serveur.h"
#include "app/data/models/reseau/app_acteur_reseau.h"
#include "app/data/models/reseau/app_admin_monitoring.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/domain/pays/selection_pays.h"
#include "app/presentation/screens/reseau/textes_credit_boutique.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/cloud/erreur_cloud.h"

namespace
{

// The parent given here owns the field. The object name is what lets it be found among the
// dialog's children.
SearchSelectField*
champSelection(const QString& libelle, const QString& nom, QList<SearchSelectItem> items, QWidget* parent)
{
    auto* champ = new SearchSelectField(libelle, parent);
    champ->setObjectName(nom);
    champ->definirItems(std::move(items));
    return champ;
}

// The id follows the name, so that two actors with the same name can be told apart in the list.
QList<SearchSelectItem> acteursParNomEtId(const QList<AppActeurReseau>& acteurs)
{
    QList<SearchSelectItem> items;
    for (const AppActeurReseau& a : acteurs)
        items.append({a.id, a.nom + QStringLiteral(" — ") + a.id});
    return items;
}

} // namespace

// Rethrows the stored exception to learn its type; e must therefore not be null. A cloud error
// that is not a network failure and whose normalised code is "already-exists" gets the message
// about the email. Anything else falls through to the general text.
QString messageEchecCreationActeur(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const ErreurCloud& erreur) {
        if (!erreur.estEchecReseau() &&
            ErreurFonctionServeur::normaliserCode(erreur.code()) == QLatin1String("already-exists"))
            return QStringLiteral("Cet email est déjà utilisé par un autre compte.");
    } catch (...) {
    }
    return TextesCreditBoutique::messageEchec(e, QStringLiteral("Erreur lors de la création."));
}

// Pairs of key and label, in the order in which the creation dialog offers them. The list is built
// on the first call and lives until the program ends, so the reference stays valid.
const QList<std::pair<QString, QString>>& libellesTypesActeur()
{
    static const QList<std::pair<QString, QString>> libelles{
        {QStringLiteral("distributeur"), QStringLiteral("Distributeur")},
        {QStringLiteral("superdealer"), QStringLiteral("Super-dealer")},
        {QStringLiteral("dealer"), QStringLiteral("Dealer")}};
    return libelles;
}

// A type absent from the table is returned as it is: "dealer" gives "Dealer", while an unknown
// "abc" stays "abc".
QString libelleTypeActeur(const QString& type)
{
    for (const auto& [cle, libelle] : libellesTypesActeur())
        if (cle == type)
            return libelle;
    return type;
}

// The variant with a choice of type and an optional parent. The actors are read during
// construction only; no pointer to them is kept.
DialogueCreerActeur::DialogueCreerActeur(const QList<AppActeurReseau>& acteurs,
                                         QList<AppPays> pays,
                                         QWidget* parent)
    : QDialog(parent)
    , m_pays(std::move(pays))
{
    setObjectName(QStringLiteral("dialogueCreerActeur"));
    construire(QStringLiteral("Créer un acteur réseau"), &acteurs);
}

// The variant for a child of a fixed type: passing nullptr leaves out the type and parent fields,
// and acteur() then takes the type from m_typeEnfant.
DialogueCreerActeur::DialogueCreerActeur(QString typeEnfant,
                                         const QString& libelleType,
                                         QList<AppPays> pays,
                                         QWidget* parent)
    : QDialog(parent)
    , m_pays(std::move(pays))
    , m_typeEnfant(std::move(typeEnfant))
{
    setObjectName(QStringLiteral("dialogueCreerEnfant"));
    construire(QStringLiteral("Créer un ") + libelleType, nullptr);
}

// Builds the form for both constructors; a null acteurs means that the type is already fixed.
// m_pays must be set before the call, since the country choices come from it.
void DialogueCreerActeur::construire(const QString& titre, const QList<AppActeurReseau>* acteurs)
{
    setWindowTitle(titre);
    auto* externe = new QVBoxLayout(this);
    ajouterTitreDialogue(this, externe);
    // The form scrolls when the window is shorter than it.
    const ColonneDefilante formulaire = colonneDefilante(this, 0, 8);
    externe->addWidget(formulaire.zone, 1);
    QWidget* champs = formulaire.contenu;
    QVBoxLayout* disposition = formulaire.colonne;
    if (acteurs) {
        QList<std::pair<QString, QString>> types;
        // The table holds key then label, whereas the choice field takes label then data, hence
        // the swap. currentData() later gives the key, such as "dealer", and not "Dealer".
        for (const auto& [type, libelle] : libellesTypesActeur())
            types.append({libelle, type});
        disposition->addWidget(
            champChoix(QStringLiteral("Type"), QStringLiteral("choixType"), types, &m_type, champs));
        QList<SearchSelectItem> parents;
        for (const AppActeurReseau& a : *acteurs)
            parents.append({a.id, a.nom});
        m_champParent = champSelection(QStringLiteral("Parent (optionnel)"), QStringLiteral("champParent"),
                                       parents, champs);
        disposition->addWidget(m_champParent);
    }
    m_nom = champTexte(QStringLiteral("champNom"), QStringLiteral("Nom"), {}, {}, champs);
    m_email = champTexte(QStringLiteral("champEmail"), QStringLiteral("Email"), {}, {}, champs);
    m_motDePasse =
        champTexte(QStringLiteral("champMotDePasse"), QStringLiteral("Mot de passe"), {}, {}, champs);
    // Hides the characters of the password as they are typed.
    m_motDePasse->definirSaisieMasquee(true);
    for (QWidget* w : {m_nom, m_email, m_motDePasse})
        disposition->addWidget(w);
    QList<std::pair<QString, QString>> entreesPays;
    // The flag, when there is one, goes before the name in the label. The data is the country
    // code, which the default selection and acteur() rely on.
    for (const AppPays& p : m_pays)
        entreesPays.append({p.drapeau ? *p.drapeau + QLatin1Char(' ') + p.nom : p.nom, p.code});
    disposition->addWidget(
        champChoix(QStringLiteral("Pays"), QStringLiteral("choixPays"), entreesPays, &m_choixPays, champs));
    // No country has been chosen yet, so paysEffectif decides which one to preselect. When it
    // gives none, the field keeps its own initial choice.
    if (const std::optional<AppPays> parDefaut = paysEffectif(m_pays, QString()))
        m_choixPays->setCurrentIndex(m_choixPays->findData(parDefaut->code));
    m_region = champTexte(QStringLiteral("champRegion"), QStringLiteral("Région"), {}, {}, champs);
    m_ville = champTexte(QStringLiteral("champVille"), QStringLiteral("Ville"), {}, {}, champs);
    m_adresse = champTexte(QStringLiteral("champAdresse"), QStringLiteral("Adresse"), {}, {}, champs);
    m_telephone = champTexte(QStringLiteral("champTelephone"), QStringLiteral("Téléphone"),
                             QStringLiteral("Optionnel"), {}, champs);
    for (QWidget* w : {m_region, m_ville, m_adresse, m_telephone})
        disposition->addWidget(w);
    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), this);
    // The error line and the buttons go in the outer layout, not in the scrolled form, so they
    // stay in view wherever the form is scrolled.
    externe->addWidget(m_erreur);
    ajouterBoutonsDialogue(this, externe, QStringLiteral("Créer"), [this] { confirmer(); });

    // Both widgets exist only when the actors were given, so the connections are made under the
    // same condition.
    if (acteurs) {
        connect(m_champParent, &SearchSelectField::idChoisi, this, [this](const QString& id) {
            m_parent = id;
            m_champParent->definirIdSelectionne(m_parent);
        });
        // A parent chosen under one type is dropped when the type changes; it has to be chosen
        // again for the new one.
        connect(m_type, &QComboBox::currentIndexChanged, this, [this] {
            m_parent.reset();
            m_champParent->definirIdSelectionne(m_parent);
        });
    }
    setMinimumWidth(480);
    resize(520, 640);
}

// Builds the request from the current state of the fields at each call, so confirmer checks the
// same values that the caller reads afterwards. The typed texts are trimmed, the password
// included.
NouvelActeurReseau DialogueCreerActeur::acteur() const
{
    const std::optional<AppPays> pays = paysEffectif(m_pays, codePaysChoisi());
    const QString telephone = m_telephone->texte().trimmed();
    NouvelActeurReseau a;
    a.nom = m_nom->texte().trimmed();
    a.email = m_email->texte().trimmed();
    a.motDePasse = m_motDePasse->texte().trimmed();
    // The type field exists only in the variant that offers the choice; otherwise the type given
    // at construction applies.
    a.type = m_type ? m_type->currentData().toString() : m_typeEnfant;
    a.parentId = m_parent;
    // The name and the code come from the same country, so they always agree; both are empty when
    // there is none.
    a.pays = pays ? pays->nom : QString();
    a.paysCode = pays ? pays->code : QString();
    a.region = m_region->texte().trimmed();
    a.ville = m_ville->texte().trimmed();
    a.adresse = m_adresse->texte().trimmed();
    // An empty phone number is left unset instead of being sent as an empty text.
    if (!telephone.isEmpty())
        a.telephone = telephone;
    return a;
}

// With no entry selected, the data is an invalid variant and the result is an empty string.
QString DialogueCreerActeur::codePaysChoisi() const
{
    return m_choixPays->currentData().toString();
}

// Checks the identity first, then the address, and shows one message at a time. The parent, the
// country and the phone number are not required here.
void DialogueCreerActeur::confirmer()
{
    const NouvelActeurReseau a = acteur();
    // The length is that of the trimmed password: " abcde " counts as 5 and is refused, "abcdef"
    // counts as 6 and passes.
    if (a.nom.isEmpty() || a.email.isEmpty() || a.motDePasse.size() < 6) {
        montrerErreur(m_erreur, QStringLiteral("Nom, email et mot de passe (6 caractères min.) requis."));
        return;
    }
    if (a.region.isEmpty() || a.ville.isEmpty() || a.adresse.isEmpty()) {
        montrerErreur(m_erreur, QStringLiteral("Région, ville et adresse sont obligatoires."));
        return;
    }
    accept();
}

DialogueCrediterBonus::DialogueCrediterBonus(const QList<AppActeurReseau>& acteurs, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueCrediterBonus"));
    setWindowTitle(QStringLiteral("Créditer un bonus"));
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    m_champActeur = champSelection(QStringLiteral("Acteur"), QStringLiteral("champActeur"),
                                   acteursParNomEtId(acteurs), this);
    disposition->addWidget(m_champActeur);
    m_champMontant = champTexte(QStringLiteral("champMontant"), QStringLiteral("Montant"),
                                QStringLiteral("Ex : 10000"), {}, this);
    m_notes = champTexte(QStringLiteral("champNotes"), QStringLiteral("Notes"), QStringLiteral("Optionnel"),
                         {}, this);
    disposition->addWidget(m_champMontant);
    disposition->addWidget(m_notes);
    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), this);
    disposition->addWidget(m_erreur);
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Créditer"), [this] { confirmer(); });
    // The dialog keeps the choice and passes it back to the field, so both hold the same id.
    connect(m_champActeur, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_acteur = id;
        m_champActeur->definirIdSelectionne(m_acteur);
    });
    setMinimumWidth(440);
}

// A note made only of spaces counts as no note, so the caller never receives an empty one.
std::optional<QString> DialogueCrediterBonus::notes() const
{
    const QString notes = m_notes->texte().trimmed();
    return notes.isEmpty() ? std::nullopt : std::optional(notes);
}

// One message covers both cases, a missing actor and an unusable amount. The amount is stored
// before accept(), so it is ready for whoever reacts to the acceptance.
void DialogueCrediterBonus::confirmer()
{
    const std::optional<Nombre> montant = lireMontantPositif(m_champMontant->texte());
    if (!m_acteur || !montant) {
        montrerErreur(m_erreur, QStringLiteral("Sélectionnez un acteur et un montant valide."));
        return;
    }
    m_montant = *montant;
    accept();
}

// The shops are kept in a member because actualiser looks up the chosen one's sponsor later; the
// actors are needed only to fill the list.
DialogueAssocierBoutique::DialogueAssocierBoutique(QList<AppBoutiqueParrainage> boutiques,
                                                   const QList<AppActeurReseau>& acteurs,
                                                   QWidget* parent)
    : QDialog(parent)
    , m_boutiques(std::move(boutiques))
{
    setObjectName(QStringLiteral("dialogueAssocierBoutique"));
    setWindowTitle(QStringLiteral("Associer une boutique à un dealer"));
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    QList<SearchSelectItem> itemsBoutiques;
    for (const AppBoutiqueParrainage& b : m_boutiques)
        itemsBoutiques.append({b.id, b.libelle});
    // Only actors whose type key is exactly "dealer" are offered; distributors and super-dealers
    // are left out.
    QList<AppActeurReseau> dealers;
    for (const AppActeurReseau& a : acteurs)
        if (a.type == QLatin1String("dealer"))
            dealers.append(a);
    m_champBoutique =
        champSelection(QStringLiteral("Boutique"), QStringLiteral("champBoutique"), itemsBoutiques, this);
    m_champDealer = champSelection(QStringLiteral("Dealer"), QStringLiteral("champDealer"),
                                   acteursParNomEtId(dealers), this);
    disposition->addWidget(m_champBoutique);
    disposition->addWidget(m_champDealer);
    m_avertissement = libelleErreur(QStringLiteral("avertissementParrain"), this);
    // The text is set once; afterwards actualiser only shows or hides the line.
    m_avertissement->setText(
        QStringLiteral("Cette boutique a déjà un parrain — cette action le remplacera."));
    disposition->addWidget(m_avertissement);
    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), this);
    disposition->addWidget(m_erreur);
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Associer"), [this] { confirmer(); });
    connect(m_champBoutique, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_boutique = id;
        actualiser();
    });
    connect(m_champDealer, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_dealer = id;
        actualiser();
    });
    setMinimumWidth(480);
}

// Called after each choice. It passes both ids back to their fields and shows the warning only if
// the chosen shop already has a sponsor.
void DialogueAssocierBoutique::actualiser()
{
    m_champBoutique->definirIdSelectionne(m_boutique);
    m_champDealer->definirIdSelectionne(m_dealer);
    // While no shop is chosen, the empty optional equals no id, so the search reaches the end. The
    // test for the end must come before choisie is dereferenced.
    const auto choisie = std::find_if(m_boutiques.cbegin(), m_boutiques.cend(),
                                      [this](const AppBoutiqueParrainage& b) { return b.id == m_boutique; });
    m_avertissement->setVisible(choisie != m_boutiques.cend() && choisie->parrainId.has_value());
}

// Both choices are required. The warning about an existing sponsor does not block: confirming with
// it on screen accepts the replacement.
void DialogueAssocierBoutique::confirmer()
{
    if (!m_boutique || !m_dealer) {
        montrerErreur(m_erreur, QStringLiteral("Sélectionnez une boutique et un dealer."));
        return;
    }
    accept();
}
