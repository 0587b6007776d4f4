/*
 * Edits one purchase order line, new or existing, and hands it back only once it is valid. The
 * constructor fills the fields from the given line, choisirArticle records the article and may
 * propose a price, and valider checks everything before it stores the result and closes the
 * dialog. Callers read ligne() after acceptance; until then it is empty.
 */
#include "app/presentation/screens/achats/dialogue_ligne_bon_commande.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/data/models/catalogue/app_article_configs.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/champs/selection_au_focus.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "platform/values/json_texte.h"
#include "platform/values/valeur.h"

DialogueLigneBonCommande::DialogueLigneBonCommande(QList<ArticlesTableData> articles,
                                                   std::optional<AppLigneBonCommande> ligne,
                                                   QWidget* parent)
    : QDialog(parent)
    , m_articles(std::move(articles))
{
    setObjectName(QStringLiteral("dialogueLigneBonCommande"));
    setWindowTitle(ligne ? QStringLiteral("Modifier la ligne") : QStringLiteral("Ajouter un article"));
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    m_article = new SearchSelectField(QStringLiteral("Article"), this);
    m_article->setObjectName(QStringLiteral("champArticle"));
    QList<SearchSelectItem> items;
    // The barcode is part of the item's text: an article Farine with barcode 123 reads "Farine
    // (123)". A missing or empty barcode leaves the name alone.
    for (const ArticlesTableData& a : m_articles) {
        const QString codeBarre = a.codeBarre.value_or(QString());
        items.append({a.id, codeBarre.isEmpty()
                                ? a.nom
                                : a.nom + QStringLiteral(" (") + codeBarre + QLatin1Char(')')});
    }
    m_article->definirItems(items);
    connect(m_article, &SearchSelectField::idChoisi, this, &DialogueLigneBonCommande::choisirArticle);
    disposition->addWidget(m_article);
    m_quantite = champTexte(QStringLiteral("champQuantite"), QStringLiteral("Quantité"),
                            QStringLiteral("Ex : 10"), ligne ? ligne->quantite.texte() : QString(), this);
    disposition->addWidget(m_quantite);
    m_prix =
        champTexte(QStringLiteral("champPrix"), QStringLiteral("Prix d'achat unitaire"),
                   QStringLiteral("Ex : 500"), ligne ? ligne->prixAchatUnitaireEnc.texte() : QString(), this);
    disposition->addWidget(m_prix);
    selectionnerAuFocus(m_quantite->saisie());
    selectionnerAuFocus(m_prix->saisie());
    // The article of an existing line is set directly, since the price field already holds the
    // price of that line.
    if (ligne) {
        m_articleId = ligne->articleId;
        m_article->definirIdSelectionne(m_articleId);
    }
    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), this);
    disposition->addWidget(m_erreur);
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Valider"), [this] { valider(); });
    setMinimumWidth(460);
}

void DialogueLigneBonCommande::choisirArticle(const QString& id)
{
    m_articleId = id;
    m_article->definirIdSelectionne(id);
    // A price already in the field stays, whether it was typed or filled in from an article chosen
    // before. If article A filled in 500, switching to B leaves 500.
    if (!m_prix->texte().trimmed().isEmpty())
        return;
    for (const ArticlesTableData& a : m_articles) {
        if (a.id != id)
            continue;
        try {
            // Only a price the settings hold: the default price of the settings is no purchase price.
            const Carte config =
                a.configAchatJson ? depuisJsonTexte(a.configAchatJson->toUtf8()).carte() : Carte();
            if (!config.valeur(QStringLiteral("prix_achat_principal_enc")).estNul())
                m_prix->definirTexte(
                    AppArticleConfigAchat::depuisFirestore(config).prixAchatPrincipalEnc.texte());
        } catch (const std::exception&) {
            // unreadable settings: no default price
        }
    }
}

void DialogueLigneBonCommande::valider()
{
    // Finds nothing when no article was chosen, and also when the edited line refers to an article
    // that is not in the given list. Both cases end in the first message below.
    const auto article =
        std::find_if(m_articles.begin(), m_articles.end(),
                     [this](const ArticlesTableData& a) { return m_articleId && a.id == *m_articleId; });
    const std::optional<Nombre> quantite = lireNombrePoint(m_quantite->texte());
    const std::optional<Nombre> prix = lireNombrePoint(m_prix->texte());
    // Only the first failing check is reported. The finite test has to come before the comparison,
    // because a NaN compared with 0 gives false and would pass as a valid number. A quantity of 0
    // is refused, a price of 0 is accepted.
    QString erreur;
    if (article == m_articles.end())
        erreur = QStringLiteral("Choisissez un article.");
    else if (!quantite || !quantite->estFini() || quantite->versReel() <= 0)
        erreur = QStringLiteral("La quantité doit être positive.");
    else if (!prix || !prix->estFini() || prix->versReel() < 0)
        erreur = QStringLiteral("Le prix doit être positif ou nul.");
    if (!erreur.isEmpty()) {
        m_erreur->setText(erreur);
        m_erreur->show();
        return;
    }
    // The checks above guarantee that article, quantite and prix can be dereferenced. The line
    // total is computed here, so 10 at 500 gives 5000. The result must be stored before accept(),
    // which signals acceptance to code that may read ligne() at once.
    m_resultat = AppLigneBonCommande{article->id, article->nom, *quantite, *prix, *quantite * *prix};
    accept();
}
