/*
 * Builds four small forms: each constructor stacks its fields, then an error label, then buttons
 * whose confirm action calls valider(). That method tests the fields from top to bottom and
 * returns at the first failure, so it reaches accept() only with input that passed. The packaging
 * and component dialogs leave a Carte in m_resultat, to be read after closing; the supplier and
 * location dialogs keep no copy, and their accessors read the fields themselves. The helpers at
 * the top turn stored values into field text and typed text into numbers.
 */
#include "app/presentation/screens/catalogue/dialogues_formulaire_article.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/screens/catalogue/elements_formulaire_article.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"

namespace
{
// A plain number with a point, greater than 0; a decimal comma is refused.
std::optional<Nombre> nombrePositif(const QString& texte)
{
    // The comma is refused before parsing, so "1,5" gives nullopt whatever lireNombreSaisi() would
    // make of it, while "1.5" goes on to it.
    if (texte.contains(QLatin1Char(',')))
        return std::nullopt;
    const std::optional<Nombre> n = lireNombreSaisi(texte);
    // The order of the tests matters: n must hold a value before it is dereferenced, and
    // finiteness is settled before the comparison. The bound is strict, so 0 is refused.
    return n && n->estFini() && *n > Nombre(0) ? n : std::nullopt;
}

// Prefills a number field. The text is empty when nothing is being edited or when the key holds
// something other than a number, so depuisValeur() is only given numbers.
QString texteNombreEntree(const std::optional<Carte>& entree, const QString& cle)
{
    if (!entree || !entree->valeur(cle).estNombre())
        return QString();
    return Nombre::depuisValeur(entree->valeur(cle)).texte();
}

QString texteEntree(const std::optional<Carte>& entree, const QString& cle)
{
    return entree ? entree->valeur(cle).versTexte() : QString();
}
} // namespace

// An entree means an edit: it picks the window title and prefills both fields. Without one the
// helpers return empty text and the dialog opens as a new packaging.
DialogueConditionnement::DialogueConditionnement(const std::optional<Carte>& entree, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueConditionnement"));
    setWindowTitle(entree ? QStringLiteral("Modifier le conditionnement")
                          : QStringLiteral("Nouveau conditionnement"));
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    m_nom = champTexte(QStringLiteral("nom"), QStringLiteral("Nom"), QStringLiteral("Ex : Carton de 12"),
                       texteEntree(entree, QStringLiteral("nom")), this);
    disposition->addWidget(m_nom);
    m_facteur =
        champTexte(QStringLiteral("facteur"), QStringLiteral("Facteur (unités de base par conditionnement)"),
                   QStringLiteral("Ex : 12"), texteNombreEntree(entree, QStringLiteral("facteur")), this);
    disposition->addWidget(m_facteur);
    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), this);
    disposition->addWidget(m_erreur);
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Valider"), [this] { valider(); });
}

void DialogueConditionnement::valider()
{
    // Trimmed before the test, so a name made of spaces counts as empty and the stored name has no
    // outer blanks.
    const QString nom = m_nom->texte().trimmed();
    if (nom.isEmpty())
        return montrerErreur(m_erreur, QStringLiteral("Le nom est obligatoire."));
    const std::optional<Nombre> facteur = nombrePositif(m_facteur->texte());
    if (!facteur)
        return montrerErreur(m_erreur, QStringLiteral("Le facteur doit être un nombre positif."));
    // Filled before accept(), which emits its signals at once: a slot that reads resultat() must
    // find the new value. The factor is stored as a number and not as typed: " Carton de 12 " with
    // "12" gives nom "Carton de 12" and facteur 12.
    m_resultat = Carte{{QStringLiteral("nom"), nom}, {QStringLiteral("facteur"), facteur->versValeur()}};
    accept();
}

DialogueComposant::DialogueComposant(const std::optional<Carte>& entree,
                                     QList<SearchSelectItem> articles,
                                     QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueComposant"));
    setWindowTitle(entree ? QStringLiteral("Modifier le composant") : QStringLiteral("Nouveau composant"));
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    // valider() only asks whether m_articleId holds a value, so an empty id has to stay nullopt;
    // kept as an empty string it would pass for a choice.
    const QString articleId = texteEntree(entree, QStringLiteral("article_id"));
    if (!articleId.isEmpty())
        m_articleId = articleId;
    m_article = new SearchSelectField(QStringLiteral("Article"), this);
    m_article->setObjectName(QStringLiteral("article"));
    m_article->definirPlaceholder(QStringLiteral("Rechercher..."));
    // The list is the constructor's own copy and is moved from here, so it must not be read
    // further down.
    m_article->definirItems(std::move(articles));
    m_article->definirIdSelectionne(m_articleId);
    // valider() reads m_articleId and never asks the field, so a new choice is recorded there,
    // then handed back to the field as its selected id. Without this the dialog would return the
    // article it was opened with.
    connect(m_article, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_articleId = id;
        m_article->definirIdSelectionne(id);
    });
    disposition->addWidget(m_article);
    m_quantite = champTexte(QStringLiteral("quantite"), QStringLiteral("Quantité"), QStringLiteral("Ex : 2"),
                            texteNombreEntree(entree, QStringLiteral("quantite")), this);
    disposition->addWidget(m_quantite);
    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), this);
    disposition->addWidget(m_erreur);
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Valider"), [this] { valider(); });
}

void DialogueComposant::valider()
{
    if (!m_articleId)
        return montrerErreur(m_erreur, QStringLiteral("Choisissez un article."));
    const std::optional<Nombre> quantite = nombrePositif(m_quantite->texte());
    if (!quantite)
        return montrerErreur(m_erreur, QStringLiteral("La quantité doit être un nombre positif."));
    // Dereferencing m_articleId relies on the test at the top of this method.
    m_resultat = Carte{{QStringLiteral("article_id"), *m_articleId},
                       {QStringLiteral("quantite"), quantite->versValeur()}};
    accept();
}

DialogueFournisseurRapide::DialogueFournisseurRapide(const QString& raisonSociale, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueFournisseurRapide"));
    setWindowTitle(QStringLiteral("Créer un nouveau fournisseur"));
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    disposition->addWidget(texteFormulaire(
        QStringLiteral("Les autres informations (téléphone, email, conditions de paiement...) pourront être "
                       "complétées plus tard depuis l'écran Fournisseurs."),
        QString(), this));
    // Here raisonSociale is the constructor's parameter, which hides the method of the same name.
    // It is only a starting text that the user can still change.
    m_raisonSociale = champTexte(QStringLiteral("raisonSociale"), QStringLiteral("Raison sociale"), QString(),
                                 raisonSociale, this);
    disposition->addWidget(m_raisonSociale);
    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), this);
    disposition->addWidget(m_erreur);
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Créer"), [this] { valider(); });
}

// Reads the field at the time of the call, so the dialog must still exist. valider() tests this
// same trimmed text, so the caller gets what was checked.
QString DialogueFournisseurRapide::raisonSociale() const
{
    return m_raisonSociale->texte().trimmed();
}

void DialogueFournisseurRapide::valider()
{
    if (raisonSociale().isEmpty())
        return montrerErreur(m_erreur, QStringLiteral("La raison sociale est obligatoire."));
    accept();
}

// Only the site can be given in advance; the warehouse and the location number start empty.
DialogueEmplacementRapide::DialogueEmplacementRapide(const QString& site, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueEmplacementRapide"));
    setWindowTitle(QStringLiteral("Créer un nouvel emplacement"));
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    disposition->addWidget(
        texteFormulaire(QStringLiteral("Les niveaux optionnels (Bay, Row, Tier, Bin) pourront être "
                                       "complétés plus tard depuis l'écran Emplacements."),
                        QString(), this));
    m_site = champTexte(QStringLiteral("site"), QStringLiteral("Site"), QString(), site, this);
    disposition->addWidget(m_site);
    m_warehouse =
        champTexte(QStringLiteral("warehouse"), QStringLiteral("Warehouse"), QString(), QString(), this);
    disposition->addWidget(m_warehouse);
    m_locationNum =
        champTexte(QStringLiteral("locationNum"), QStringLiteral("Location N°"), QString(), QString(), this);
    disposition->addWidget(m_locationNum);
    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), this);
    disposition->addWidget(m_erreur);
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Créer"), [this] { valider(); });
}

QString DialogueEmplacementRapide::site() const
{
    return m_site->texte().trimmed();
}

QString DialogueEmplacementRapide::warehouse() const
{
    return m_warehouse->texte().trimmed();
}

QString DialogueEmplacementRapide::locationNum() const
{
    return m_locationNum->texte().trimmed();
}

// One message covers the three fields, so it does not tell which one is empty. The accessors trim,
// so a field holding only spaces is refused too.
void DialogueEmplacementRapide::valider()
{
    if (site().isEmpty() || warehouse().isEmpty() || locationNum().isEmpty())
        return montrerErreur(m_erreur, QStringLiteral("Site, Warehouse et Location N° sont obligatoires."));
    accept();
}
