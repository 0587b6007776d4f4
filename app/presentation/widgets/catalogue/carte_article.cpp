/*
 * Draws an article as one large button holding an icon or photo, badges, the name, the reference
 * with its price and, for some types, a stock pill. The constructor fills the card at once from
 * the article's data and placeholders. Detached coroutines then bring in the stock and the photo,
 * while the queue of pending operations drives the waiting badge. Late results are dropped once
 * the card is gone, and a failed stock read or a null image leaves the placeholder in place.
 */
#include "app/presentation/widgets/catalogue/carte_article.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/domain/entities/lecture_champs.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/catalogue/image_reseau.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "platform/cloud/base_documents.h"
#include "platform/state/tache_detachee.h"

namespace
{
constexpr QRgb jaune = 0xFFF2B705;
constexpr QRgb violet = 0xFF9333EA;
constexpr QRgb bleu = 0xFF1E3A8A;

struct StyleType {
    QString icone;
    QRgb couleur;
    QString badge; // empty: none
};

// Any type other than these two, unknown ones included, gets the box icon and no badge. The
// constructor tests the same two names to leave out the stock pill, so a new type without stock
// must be added in both places.
StyleType styleType(const QString& type)
{
    if (type == QLatin1String("service"))
        return {QStringLiteral("outils"), jaune, QStringLiteral("Service")};
    if (type == QLatin1String("combinaison"))
        return {QStringLiteral("carres_empiles"), violet, QStringLiteral("Combinaison")};
    return {QStringLiteral("boite"), bleu, {}};
}

// opacite is a fraction from 0 to 1: violet at 0.15 gives rgba(147, 51, 234, 0.15).
QString rgba(QRgb couleur, double opacite)
{
    const QColor c(couleur);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(opacite);
}

QLabel* badge(const QString& nom, QRgb couleur, double opacite, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(nom);
    // Lets clicks through to the card; a label lying on the button must not stand in the way of
    // its clicks.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QStringLiteral("background: %1; color: %2; font-weight: 700; border-radius: 6px;"
                                        " padding: 2px 6px; font-size: 11px;")
                             .arg(rgba(couleur, opacite), CouleursApp::nomCss(couleur)));
    return label;
}

void styleStock(QLabel* pilule, const QString& fond, const QString& texte)
{
    pilule->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 3px 8px;"
                                         " font-size: 12px;")
                              .arg(fond, texte));
}
} // namespace

CarteArticle::CarteArticle(const ArticlesTableData& article,
                           const QString& libellePrix,
                           BaseDocuments& documents,
                           const OperationsEnAttenteDao& file,
                           QNetworkAccessManager* reseau,
                           QWidget* parent)
    : QPushButton(parent)
    , m_article(article)
{
    setObjectName(QStringLiteral("carteArticle"));
    // The button has no text of its own, only child labels, so assistive tools get the article's
    // name from here.
    setAccessibleName(article.nom);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        QStringLiteral("QPushButton#carteArticle { background: %1; border: none; border-radius: 12px; }")
            .arg(CouleursApp::nomCss(CouleursApp::surface)));
    const StyleType style = styleType(article.type);

    auto* disposition = new QHBoxLayout(this);
    disposition->setContentsMargins(12, 10, 12, 10);
    disposition->setSpacing(12);
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("imageArticle"));
    m_image->setFixedSize(40, 40);
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Stands in until chargerPhoto() replaces it, and remains when there is no photo or it cannot
    // be loaded.
    m_image->setPixmap(iconeApp(style.icone, QColor(style.couleur)).pixmap(28, 28));
    disposition->addWidget(m_image);

    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(4);
    auto* ligne = new QHBoxLayout;
    ligne->setSpacing(6);
    if (!style.badge.isEmpty()) {
        QLabel* type = badge(QStringLiteral("badgeType"), style.couleur, 0.15, this);
        type->setText(style.badge);
        ligne->addWidget(type);
    }
    m_badgePendant = badge(QStringLiteral("badgePendant"), jaune, 0.20, this);
    m_badgePendant->hide();
    ligne->addWidget(m_badgePendant);
    auto* nom = new QLabel(this);
    nom->setObjectName(QStringLiteral("nomArticle"));
    nom->setAttribute(Qt::WA_TransparentForMouseEvents);
    appliquerStyleTexte(nom, AppTextStyles::texteCourant().avecGraisse(QFont::Medium));
    // Shortened once, at 600 pixels, whatever the card's width; the tooltip keeps the full name.
    nom->setText(nom->fontMetrics().elidedText(article.nom, Qt::ElideRight, 600));
    nom->setToolTip(article.nom);
    ligne->addWidget(nom, 1);
    colonne->addLayout(ligne);
    auto* refPrix = new QLabel(article.ref + QStringLiteral(" • ") + libellePrix, this);
    refPrix->setObjectName(QStringLiteral("refPrix"));
    refPrix->setAttribute(Qt::WA_TransparentForMouseEvents);
    appliquerStyleTexte(refPrix, AppTextStyles::texteLeger());
    colonne->addWidget(refPrix);
    disposition->addLayout(colonne, 1);

    // m_stock is created only here and lireStock() is started only here, which is why that
    // coroutine uses the label without a null check.
    if (article.type != QLatin1String("service") && article.type != QLatin1String("combinaison")) {
        m_stock = new QLabel(QStringLiteral("Stock : —"), this);
        m_stock->setObjectName(QStringLiteral("piluleStock"));
        m_stock->setAttribute(Qt::WA_TransparentForMouseEvents);
        styleStock(m_stock, QStringLiteral("#E5E7EB"), QStringLiteral("#4B5563"));
        disposition->addWidget(m_stock, 0, Qt::AlignVCenter);
        lancerDetache(lireStock(&documents,
                                QStringLiteral("boutiques/%1/stocks/%2").arg(article.boutiqueId, article.id)),
                      this);
    }
    if (article.photoUrl && !article.photoUrl->isEmpty())
        lancerDetache(chargerPhoto(reseau, *article.photoUrl), this);
    // Comes after the badge is created, because an article with a "LOCAL-" identifier updates it
    // immediately.
    suivreFile(file);
}

// QPushButton would size itself from its own text and icon, both unset here, so the size comes
// from the layout of the child labels.
QSize CarteArticle::sizeHint() const
{
    return layout()->sizeHint();
}

QSize CarteArticle::minimumSizeHint() const
{
    return layout()->minimumSize();
}

// A "LOCAL-" identifier marks the creation as pending without asking the queue, and nothing is
// subscribed. For other articles two streams are followed, one for creation and one for
// modification; each sets its own flag, then refreshes the shared badge.
void CarteArticle::suivreFile(const OperationsEnAttenteDao& file)
{
    if (m_article.id.startsWith(QLatin1String("LOCAL-"))) {
        m_creationEnAttente = true;
        mettreAJourBadgePendant();
        return;
    }
    QPointer<CarteArticle> moi(this);
    m_creation = file.ecouterCreationPourDocument(m_article.boutiqueId, m_article.id)
                     .ecouter([moi](const std::optional<OperationsEnAttenteTableData>& operation) {
                         if (!moi)
                             return;
                         moi->m_creationEnAttente = operation.has_value();
                         moi->mettreAJourBadgePendant();
                     });
    m_modification = file.ecouterModificationPourDocument(m_article.boutiqueId, m_article.id)
                         .ecouter([moi](const std::optional<OperationsEnAttenteTableData>& operation) {
                             if (!moi)
                                 return;
                             moi->m_modificationEnAttente = operation.has_value();
                             moi->mettreAJourBadgePendant();
                         });
}

// A pending creation outranks a pending modification. The text is recomputed from both flags, so
// when the creation leaves the queue a modification still waiting shows up, and with neither the
// badge hides.
void CarteArticle::mettreAJourBadgePendant()
{
    const QString texte = m_creationEnAttente       ? QStringLiteral("En attente")
                          : m_modificationEnAttente ? QStringLiteral("Modif. en attente")
                                                    : QString();
    m_badgePendant->setText(texte);
    m_badgePendant->setVisible(!texte.isEmpty());
}

// Reads the stock document once, without following later changes. chemin is taken by value so that
// it lives in the coroutine through the wait.
QCoro::Task<> CarteArticle::lireStock(BaseDocuments* documents, QString chemin)
{
    QPointer<CarteArticle> moi(this);
    std::optional<InstantaneDocument> stock;
    try {
        stock = co_await documents->lire(documents->document(chemin));
    } catch (...) {
        // A failed read is not reported: it ends like a missing document, with the pill still
        // showing its dash on grey.
        stock.reset();
    }
    if (!moi || !stock || !stock->existe())
        co_return;
    const Valeur qte = stock->donnees().valeur(QStringLiteral("qte_disponible"));
    m_stock->setText(QStringLiteral("Stock : ") + formeTexte(qte, QStringLiteral("0")));
    if (stock->donnees().valeur(QStringLiteral("alerte_active")).versBooleen(false))
        styleStock(m_stock, QStringLiteral("#FEE2E2"), CouleursApp::nomCss(CouleursApp::erreur));
    else
        styleStock(m_stock, QStringLiteral("#DCFCE7"), QStringLiteral("#15803D"));
    // Repeats the alert state as a property, so it can be read without parsing the style sheet's
    // colours.
    m_stock->setProperty("alerte",
                         stock->donnees().valeur(QStringLiteral("alerte_active")).versBooleen(false));
}

QCoro::Task<> CarteArticle::chargerPhoto(QNetworkAccessManager* reseau, QString adresse)
{
    QPointer<CarteArticle> moi(this);
    QCoro::Task<QImage> chargement = chargerImageReseau(reseau, adresse);
    const QImage image = co_await std::move(chargement);
    // The card is checked before m_image is used, since it may have gone during the download. The
    // size 40 matches the fixed size of the label.
    if (moi && !image.isNull())
        m_image->setPixmap(imageRemplie(image, 40, 8));
}
