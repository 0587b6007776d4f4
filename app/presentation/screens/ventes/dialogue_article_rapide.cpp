/*
 * Builds a modal form for a new article and keeps what the user typed so that the caller can read
 * it once the dialog is accepted. One block per article type exists from the start, and
 * choisirType() only changes which one is visible. Most getters parse their field when called,
 * while the type, the category and the components are kept in members as they change. Components
 * live in two parallel lists, ids and quantity texts, and dessinerComposants() rebuilds their rows
 * after each addition or removal. valider() is the gate before accept(); the getters themselves do
 * not check the chosen type.
 */
#include "app/presentation/screens/ventes/dialogue_article_rapide.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/presentation/screens/ventes/saisie_vente.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/catalogue/extensible_catalog_field.h"
#include "app/presentation/widgets/catalogue/extensible_catalog_field_firestore.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/vider_disposition.h"

namespace
{
// Keeps a number only when it is strictly above zero: 2.5 passes, while 0, -3 and an absent value
// all become nullopt. Callers can then treat "not typed", "not a number" and "not positive" as one
// case.
std::optional<Nombre> positif(const std::optional<Nombre>& n)
{
    return n && *n > Nombre(0) ? n : std::nullopt;
}

QLabel* titre(const QString& texte, QWidget* parent)
{
    auto* label = new QLabel(texte, parent);
    appliquerStyleTexte(label, AppTextStyles::sousTitre());
    return label;
}
} // namespace

DialogueArticleRapide::DialogueArticleRapide(Conteneur& conteneur, Parametres parametres, QWidget* parent)
    : QDialog(parent)
    , m_parametres(std::move(parametres))
{
    setObjectName(QStringLiteral("dialogueArticleRapide"));
    setWindowTitle(QStringLiteral("Créer un nouvel article"));
    resize(520, 640);
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    const ColonneDefilante page = colonneDefilante(this, 0, 10);
    disposition->addWidget(page.zone, 1);
    QWidget* contenu = page.contenu;
    QVBoxLayout* colonne = page.colonne;

    m_nom =
        champTexte(QStringLiteral("champNom"), QStringLiteral("Nom"), QString(), m_parametres.nom, contenu);
    colonne->addWidget(m_nom);
    colonne->addWidget(titre(QStringLiteral("Type"), contenu));
    auto* types = new QHBoxLayout;
    auto* groupe = new QButtonGroup(this);
    const QList<std::pair<QString, QString>> choix{
        {QStringLiteral("physique"), QStringLiteral("Physique")},
        {QStringLiteral("service"), QStringLiteral("Service")},
        {QStringLiteral("combinaison"), QStringLiteral("Combinaison")}};
    for (const auto& [valeur, libelle] : choix) {
        auto* puce = new QRadioButton(libelle, contenu);
        puce->setObjectName(QStringLiteral("choix") + libelle);
        // Checked before the signal is connected, so the initial choice does not call
        // choisirType() while the type blocks are still null pointers. The explicit call at the
        // end of the constructor applies it once they exist.
        puce->setChecked(valeur == m_type);
        groupe->addButton(puce);
        // Changing the choice emits toggled twice, once for the button that goes off and once for
        // the one that comes on. Only the second may set the type.
        connect(puce, &QRadioButton::toggled, this, [this, valeur](bool coche) {
            if (coche)
                choisirType(valeur);
        });
        types->addWidget(puce);
    }
    types->addStretch(1);
    colonne->addLayout(types);

    const AppConfigTva& tva = m_parametres.configTva;
    // The label tells the user which price is expected. With VAT off there is no HT or TTC
    // distinction, so the mode is looked at only when VAT is active.
    const QString libellePrix = !tva.tvaActive  ? QStringLiteral("Prix de vente (obligatoire)")
                                : tva.modeTtc() ? QStringLiteral("Prix de vente TTC (obligatoire)")
                                                : QStringLiteral("Prix de vente HT (obligatoire)");
    m_prix = champTexte(QStringLiteral("champPrix"), libellePrix, QString(), QString(), contenu);
    colonne->addWidget(m_prix);

    m_blocPhysique = new QWidget(contenu);
    auto* physique = new QVBoxLayout(m_blocPhysique);
    physique->setContentsMargins(0, 0, 0, 0);
    auto* options = new QToolButton(m_blocPhysique);
    options->setObjectName(QStringLiteral("optionsAvancees"));
    options->setText(QStringLiteral("Options avancées"));
    options->setCheckable(true);
    options->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    options->setArrowType(Qt::RightArrow);
    options->setAutoRaise(true);
    physique->addWidget(options);
    auto* avancees = new QWidget(m_blocPhysique);
    auto* colonneAvancees = new QVBoxLayout(avancees);
    colonneAvancees->setContentsMargins(0, 0, 0, 0);
    m_quantiteInitiale =
        champTexte(QStringLiteral("champQuantiteInitiale"), QStringLiteral("Quantité initiale"),
                   QStringLiteral("Optionnel"), QString(), avancees);
    colonneAvancees->addWidget(m_quantiteInitiale);
    // Without the permission the field is not created and m_prixAchat stays null; prixAchat()
    // relies on that null to return its default of 1.
    if (m_parametres.voirPrixAchat) {
        m_prixAchat = champTexte(QStringLiteral("champPrixAchat"), QStringLiteral("Prix d'achat"), QString(),
                                 QStringLiteral("1"), avancees);
        colonneAvancees->addWidget(m_prixAchat);
    }
    avancees->hide();
    // Folding the options hides the fields without clearing them, so a quantity typed before
    // closing the section is still returned by quantiteInitiale().
    connect(options, &QToolButton::toggled, this, [options, avancees](bool ouvert) {
        options->setArrowType(ouvert ? Qt::DownArrow : Qt::RightArrow);
        avancees->setVisible(ouvert);
    });
    physique->addWidget(avancees);
    colonne->addWidget(m_blocPhysique);

    auto* categorie = new ExtensibleCatalogFieldFirestore(
        conteneur,
        ParametresChampCatalogue{QStringLiteral("Catégorie (optionnel)"), m_parametres.boutiqueId,
                                 QStringLiteral("categories"), m_parametres.auteurUid,
                                 QStringLiteral("Rechercher ou ajouter..."), m_parametres.creerCategorie},
        contenu);
    categorie->setObjectName(QStringLiteral("champCategorie"));
    // The chosen id is stored for categorieId() and also given back to the field as its selection.
    // The field sits outside the three type blocks, so a category can be chosen for each type.
    connect(categorie, &SearchSelectField::idChoisi, this, [this, categorie](const QString& id) {
        m_categorieId = id;
        categorie->definirIdSelectionne(id);
    });
    colonne->addWidget(categorie);

    m_blocService = new QWidget(contenu);
    auto* service = new QVBoxLayout(m_blocService);
    service->setContentsMargins(0, 0, 0, 0);
    m_caseDuree = new QCheckBox(QStringLiteral("Avec durée fixe"), m_blocService);
    m_caseDuree->setObjectName(QStringLiteral("caseDureeFixe"));
    service->addWidget(m_caseDuree);
    m_dureeMinutes = champTexte(QStringLiteral("champDureeMinutes"), QStringLiteral("Durée (en minutes)"),
                                QString(), QString(), m_blocService);
    // Starts hidden to match the unticked box, because toggled is emitted only on a change. The
    // same pairing is used for the rental row below.
    m_dureeMinutes->hide();
    connect(m_caseDuree, &QCheckBox::toggled, m_dureeMinutes, &QWidget::setVisible);
    service->addWidget(m_dureeMinutes);
    colonne->addWidget(m_blocService);

    m_blocCombinaison = new QWidget(contenu);
    auto* combinaison = new QVBoxLayout(m_blocCombinaison);
    combinaison->setContentsMargins(0, 0, 0, 0);
    m_caseLocation = new QCheckBox(QStringLiteral("Article de location"), m_blocCombinaison);
    m_caseLocation->setObjectName(QStringLiteral("caseLocation"));
    combinaison->addWidget(m_caseLocation);
    m_ligneLocation = new QWidget(m_blocCombinaison);
    auto* location = new QHBoxLayout(m_ligneLocation);
    location->setContentsMargins(0, 0, 0, 0);
    m_dureeLocation = champTexte(QStringLiteral("champDureeLocation"), QStringLiteral("Durée (obligatoire)"),
                                 QString(), QString(), m_ligneLocation);
    location->addWidget(m_dureeLocation, 1);
    m_uniteLocation = new QComboBox(m_ligneLocation);
    m_uniteLocation->setObjectName(QStringLiteral("uniteLocation"));
    for (const auto& [valeur, libelle] :
         QList<std::pair<QString, QString>>{{QStringLiteral("heure"), QStringLiteral("Heure")},
                                            {QStringLiteral("jour"), QStringLiteral("Jour")},
                                            {QStringLiteral("semaine"), QStringLiteral("Semaine")},
                                            {QStringLiteral("mois"), QStringLiteral("Mois")}})
        m_uniteLocation->addItem(libelle, valeur);
    // The entries show a label but carry a lower-case value as data, and the default is looked up
    // by that value, so reordering the units does not change it.
    m_uniteLocation->setCurrentIndex(m_uniteLocation->findData(QStringLiteral("jour")));
    location->addWidget(m_uniteLocation, 0, Qt::AlignBottom);
    m_ligneLocation->hide();
    connect(m_caseLocation, &QCheckBox::toggled, m_ligneLocation, &QWidget::setVisible);
    combinaison->addWidget(m_ligneLocation);
    combinaison->addWidget(titre(QStringLiteral("Composants"), m_blocCombinaison));
    m_listeComposants = new QVBoxLayout;
    combinaison->addLayout(m_listeComposants);
    m_ajouterComposant = new SearchSelectField(QStringLiteral("Ajouter un composant"), m_blocCombinaison);
    m_ajouterComposant->setObjectName(QStringLiteral("ajouterComposant"));
    m_ajouterComposant->definirPlaceholder(QStringLiteral("Rechercher..."));
    connect(m_ajouterComposant, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        // A component appears at most once; choosing the same id again leaves both lists
        // untouched. A new one is added to the two lists together, with the quantity "1", because
        // a row reads both at the same index.
        if (m_composants.contains(id))
            return;
        m_composants.append(id);
        m_quantitesComposants.append(QStringLiteral("1"));
        dessinerComposants();
    });
    combinaison->addWidget(m_ajouterComposant);
    colonne->addWidget(m_blocCombinaison);

    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), contenu);
    colonne->addWidget(m_erreur);
    colonne->addStretch(1);
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Créer"), [this] { valider(); });
    dessinerComposants();
    choisirType(m_type);
}

// Only visibility changes here. Going from "physique" to "service" and back finds the typed values
// again, so the caller has to look at type() before using the getters of a given block.
void DialogueArticleRapide::choisirType(const QString& type)
{
    m_type = type;
    m_blocPhysique->setVisible(type == QLatin1String("physique"));
    m_blocService->setVisible(type == QLatin1String("service"));
    m_blocCombinaison->setVisible(type == QLatin1String("combinaison"));
}

// Returns a pointer into m_parametres.articlesActifs, valid as long as that list is not modified,
// or null when the id is not in it. Both callers handle the null case.
const ArticlesTableData* DialogueArticleRapide::article(const QString& id) const
{
    for (const ArticlesTableData& a : m_parametres.articlesActifs)
        if (a.id == id)
            return &a;
    return nullptr;
}

// Rebuilds every component row and the list of candidates from the two parallel lists. Each row's
// handlers capture its index, so a change in the lists' length must be followed by this call. With
// A, B, C, removing index 1 leaves A, C, and C's new row must now act on index 1 instead of 2.
void DialogueArticleRapide::dessinerComposants()
{
    viderDisposition(m_listeComposants);
    for (int i = 0; i < m_composants.size(); ++i) {
        auto* rangee = new QWidget(m_blocCombinaison);
        rangee->setObjectName(QStringLiteral("ligneComposant"));
        auto* ligne = new QHBoxLayout(rangee);
        ligne->setContentsMargins(0, 0, 0, 0);
        const ArticlesTableData* a = article(m_composants.at(i));
        auto* nom = new QLabel(a ? a->nom : m_composants.at(i), rangee);
        nom->setObjectName(QStringLiteral("nomComposant"));
        ligne->addWidget(nom, 1);
        auto* qte = champTexte(QStringLiteral("champQteComposant"), QStringLiteral("Qté"), QString(),
                               m_quantitesComposants.at(i), rangee);
        // The raw text is stored, not a parsed number, so a half-typed quantity survives a
        // rebuild. No redraw happens here, since it would replace the field while the user is
        // typing in it.
        connect(qte->saisie(), &QLineEdit::textChanged, this, [this, i](const QString& t) {
            if (i < m_quantitesComposants.size())
                m_quantitesComposants[i] = t;
        });
        ligne->addWidget(qte);
        auto* retirer = new QToolButton(rangee);
        retirer->setObjectName(QStringLiteral("retirerComposant"));
        retirer->setIcon(iconeApp(QStringLiteral("supprimer"), QColor(CouleursApp::erreur)));
        retirer->setAutoRaise(true);
        connect(retirer, &QToolButton::clicked, this, [this, i] {
            // Both removals use the same index to keep ids and quantities aligned, and the redraw
            // then renumbers the rows that follow.
            m_composants.removeAt(i);
            m_quantitesComposants.removeAt(i);
            dessinerComposants();
        });
        ligne->addWidget(retirer, 0, Qt::AlignBottom);
        m_listeComposants->addWidget(rangee);
        // Shows the row at once instead of waiting for the layout to do it. While the combination
        // block is hidden the row stays invisible with it.
        rangee->show();
    }
    // Combinations are left out, so one cannot be chosen as a component of another, and so are
    // articles already added. A removed component comes back here at the next rebuild.
    QList<SearchSelectItem> candidats;
    for (const ArticlesTableData& a : m_parametres.articlesActifs)
        if (a.type != QLatin1String("combinaison") && !m_composants.contains(a.id))
            candidats.append({a.id, a.nom});
    m_ajouterComposant->definirItems(candidats);
    // Clears the picker after each addition so that it is ready for the next component.
    m_ajouterComposant->definirIdSelectionne(std::nullopt);
}

QString DialogueArticleRapide::nom() const
{
    return m_nom->texte().trimmed();
}

std::optional<Nombre> DialogueArticleRapide::prix() const
{
    return lireNombrePoint(m_prix->texte().trimmed());
}

// An empty, unreadable, zero or negative entry means no initial quantity. valider() does not check
// this field, so such an entry does not block the dialog.
std::optional<Nombre> DialogueArticleRapide::quantiteInitiale() const
{
    return positif(lireNombrePoint(m_quantiteInitiale->texte().trimmed()));
}

Nombre DialogueArticleRapide::prixAchat() const
{
    if (!m_prixAchat)
        return Nombre(1);
    // Only text that cannot be read falls back to 1; a typed 0 is returned as 0.
    return lireNombrePoint(m_prixAchat->texte().trimmed()).value_or(Nombre(1));
}

std::optional<Nombre> DialogueArticleRapide::dureeMinutes() const
{
    if (!m_caseDuree->isChecked())
        return std::nullopt;
    return lireNombrePoint(m_dureeMinutes->texte().trimmed());
}

bool DialogueArticleRapide::estLocation() const
{
    return m_caseLocation->isChecked();
}

// Returned as typed, without a sign check. valider() demands a positive value, but only for a
// combination whose rental box is ticked.
std::optional<Nombre> DialogueArticleRapide::dureeLocation() const
{
    return lireNombrePoint(m_dureeLocation->texte().trimmed());
}

QString DialogueArticleRapide::uniteDureeLocation() const
{
    // Gives the stored value, for example "jour", not the label "Jour" seen in the list.
    return m_uniteLocation->currentData().toString();
}

// Joins the two parallel lists by index. An id "a1" with the text " 3 " gives article_id "a1" and
// quantite 3. When the id is not among the active articles, the name is empty and est_service is
// false.
QList<Carte> DialogueArticleRapide::composants() const
{
    QList<Carte> cartes;
    for (int i = 0; i < m_composants.size(); ++i) {
        const ArticlesTableData* a = article(m_composants.at(i));
        cartes.append(
            Carte{{QStringLiteral("article_id"), m_composants.at(i)},
                  {QStringLiteral("nom_composant"), a ? a->nom : QString()},
                  {QStringLiteral("quantite"),
                   lireNombrePoint(m_quantitesComposants.at(i).trimmed()).value_or(Nombre(1)).versValeur()},
                  {QStringLiteral("est_service"), a && a->type == QLatin1String("service")}});
    }
    return cartes;
}

// Stops at the first failed check, shows its message and leaves the dialog open with its input
// intact. The component and rental checks also test the type, because a box ticked before
// switching to "physique" stays ticked and must not block that article.
void DialogueArticleRapide::valider()
{
    const auto refuser = [this](const QString& message) {
        m_erreur->setText(message);
        m_erreur->show();
    };
    if (nom().isEmpty() || !positif(prix()))
        return refuser(QStringLiteral("Nom et prix de vente valides requis."));
    if (m_type == QLatin1String("combinaison") && m_composants.isEmpty())
        return refuser(QStringLiteral("Ajoutez au moins un composant."));
    if (m_type == QLatin1String("combinaison") && estLocation() && !positif(dureeLocation()))
        return refuser(QStringLiteral("Durée de location obligatoire."));
    accept();
}
