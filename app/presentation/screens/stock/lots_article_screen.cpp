/*
 * Lists the lots stored inside one article's stock document, with a search and a button that
 * removes the empty ones. Two sources feed the page: a stream of the stock, followed from the
 * constructor, and a single reading of the shop's locations, used to name where each lot lies.
 * Both store their result in members and ask m_partie to rebuild, and construire picks the body
 * from those members. Asynchronous work checks a QPointer before touching the screen, which may
 * close in the meantime.
 */
#include "app/presentation/screens/stock/lots_article_screen.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/utils/demandes/demande_avancement.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/repositories/stock/emplacement_repository.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/stock/emplacement_repository_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/json_texte.h"
#include "platform/values/texte_erreur.h"
#include "platform/values/valeur.h"

namespace
{
// One entry of the stock document's lots, as the cache holds it.
struct Lot {
    int rang = 0; // its place in the stored list, the row's key
    std::optional<QString> numLot;
    std::optional<QDate> dateExp;
    double qte = 0;
    QString emplacementId;
    std::optional<QString> numSerie;
    std::optional<QString> numeroBl;

    // Compares every field, rang included, so two lots with the same content at different places
    // are not equal.
    friend bool operator==(const Lot&, const Lot&) = default;

    static Lot depuisMap(int rang, const Carte& lot)
    {
        // A missing key or a value that is not text gives an empty optional, so one malformed
        // field does not discard the lot.
        const auto texte = [&lot](const char* cle) -> std::optional<QString> {
            const Valeur v = lot.valeur(QString::fromLatin1(cle));
            return v.estTexte() ? std::optional<QString>(v.versTexte()) : std::nullopt;
        };
        Lot l;
        l.rang = rang;
        l.numLot = texte("num_lot");
        const Valeur date = lot.valeur(QStringLiteral("date_exp"));
        // The date may be stored as a timestamp or as ISO text. A timestamp is converted to local
        // time before its day is taken; a text keeps the day it states, so "2025-03-01T23:30:00Z"
        // is 1 March in any time zone. Unreadable text leaves the lot without an expiry date.
        if (date.estHorodatage()) {
            l.dateExp = date.versHorodatage().versQDateTimeLocale().date();
        } else if (date.estTexte()) {
            const QDateTime lue = QDateTime::fromString(date.versTexte(), Qt::ISODateWithMs);
            if (lue.isValid())
                l.dateExp = lue.date();
        }
        const Valeur qte = lot.valeur(QStringLiteral("qte"));
        // A quantity that is not a number counts as 0.
        l.qte = qte.estNombre() ? qte.versReel() : 0;
        // A lot without a location gets an empty id, which nomEmplacement then looks up like any
        // other.
        l.emplacementId = texte("emplacement_id").value_or(QString());
        l.numSerie = texte("num_serie");
        l.numeroBl = texte("numero_bl");
        return l;
    }
};

// No row or no text: no lots; the elements that are maps, in the stored order.
QList<Lot> lotsDe(const std::optional<StocksTableData>& stock)
{
    QList<Lot> lots;
    if (!stock || !stock->lotsJson)
        return lots;
    const Valeur liste = depuisJsonTexte(stock->lotsJson->toUtf8());
    // Text whose root is not a list is treated like no lots at all.
    if (!liste.estListe())
        return lots;
    int rang = 0;
    for (const Valeur& element : liste.liste()) {
        if (element.estCarte())
            lots.append(Lot::depuisMap(rang, element.carte()));
        // Counts skipped elements too, so rang stays the position in the stored list: a map, a
        // text and a map give two lots with ranks 0 and 2.
        ++rang;
    }
    return lots;
}

QLabel* ligneTexte(const QString& texte, const QString& nom, QWidget* parent)
{
    auto* label = new QLabel(texte, parent);
    label->setObjectName(nom);
    appliquerStyleTexte(label, AppTextStyles::texteLeger());
    return label;
}

QWidget* ligneLot(const Lot& lot, const QString& emplacement, QWidget* parent)
{
    auto* ligne = new QWidget(parent);
    ligne->setObjectName(QStringLiteral("ligneLot"));
    ligne->setAttribute(Qt::WA_StyledBackground);
    // The selector names the row itself; without it the background and rounded corners would also
    // apply to the labels inside.
    ligne->setStyleSheet(QStringLiteral("QWidget#ligneLot { background: %1; border-radius: 12px; }")
                             .arg(CouleursApp::nomCss(CouleursApp::surface)));
    auto* colonne = new QVBoxLayout(ligne);
    colonne->setContentsMargins(12, 10, 12, 10);
    colonne->setSpacing(2);
    auto* entete = new QHBoxLayout;
    auto* numero = new QLabel(
        lot.numLot ? QStringLiteral("Lot : ") + *lot.numLot : QStringLiteral("Sans numéro de lot"), ligne);
    numero->setObjectName(QStringLiteral("numeroLot"));
    appliquerStyleTexte(numero, AppTextStyles::texteCourant().avecGraisse(QFont::Medium));
    entete->addWidget(numero, 1);
    auto* qte = new QLabel(QStringLiteral("Qté : ") + texteQuantite(lot.qte), ligne);
    qte->setObjectName(QStringLiteral("qteLot"));
    appliquerStyleTexte(qte, AppTextStyles::texteCourant());
    entete->addWidget(qte);
    colonne->addLayout(entete);
    // Number, quantity and location are present on each row; the lines below appear only when the
    // lot has the value, so rows differ in height.
    colonne->addWidget(ligneTexte(emplacement, QStringLiteral("emplacementLot"), ligne));
    if (lot.dateExp)
        colonne->addWidget(
            ligneTexte(QStringLiteral("Péremption : ") + lot.dateExp->toString(QStringLiteral("dd/MM/yyyy")),
                       QStringLiteral("peremptionLot"), ligne));
    if (lot.numSerie)
        colonne->addWidget(
            ligneTexte(QStringLiteral("N° série : ") + *lot.numSerie, QStringLiteral("serieLot"), ligne));
    if (lot.numeroBl)
        colonne->addWidget(
            ligneTexte(QStringLiteral("BL : ") + *lot.numeroBl, QStringLiteral("blLot"), ligne));
    return ligne;
}
} // namespace

LotsArticleScreen::LotsArticleScreen(Conteneur& conteneur,
                                     QString articleId,
                                     QString nomArticle,
                                     QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_articleId(std::move(articleId))
{
    setObjectName(QStringLiteral("lotsArticleScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Lots — ") + nomArticle, this));
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    auto* nettoyer = new QPushButton(QStringLiteral("🧹 Nettoyer les lots vides"), this);
    nettoyer->setObjectName(QStringLiteral("boutonNettoyerLots"));
    nettoyer->setCursor(Qt::PointingHandCursor);
    nettoyer->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 24px;"
                       " padding: 12px 20px; font-weight: 700; }")
            .arg(CouleursApp::nomCss(CouleursApp::primaire), CouleursApp::nomCss(CouleursApp::surface)));
    connect(nettoyer, &QPushButton::clicked, this, [this] { lancerDetache(nettoyerLotsVides(), this); });
    auto* ligneBouton = new QHBoxLayout;
    ligneBouton->setContentsMargins(16, 8, 16, 16);
    ligneBouton->addStretch(1);
    ligneBouton->addWidget(nettoyer);
    colonne->addLayout(ligneBouton);
    m_nettoyer = nettoyer;
    // Hidden until construire knows both the shop and the locations.
    m_nettoyer->hide();

    // The callbacks hold a QPointer rather than this, so a delivery after the screen is destroyed
    // finds null and returns.
    QPointer<LotsArticleScreen> moi(this);
    m_suivi = this->conteneur()
                  .lire(articleRepositoryProvider)
                  ->ecouterStockArticleAdaptatif(m_articleId)
                  .ecouter(
                      [moi](const std::optional<StocksTableData>& stock) {
                          if (!moi)
                              return;
                          moi->m_stock = stock;
                          // A value after an error clears it, because construire tests the error
                          // before the stock and would otherwise go on showing it.
                          moi->m_erreur.reset();
                          moi->m_partie->reconstruire();
                      },
                      [moi](std::exception_ptr e) {
                          if (!moi)
                              return;
                          // m_stock is left as it was: the error hides it until the next delivery.
                          moi->m_erreur = texteErreur(e);
                          moi->m_partie->reconstruire();
                      });
    // Set before chargerEmplacements starts, since that coroutine ends by using m_partie. The
    // stock callbacks above go through it as well, so their deliveries have to come after this
    // assignment.
    m_partie = &partie([this](Lecteur& l) { construire(l); });
    lancerDetache(chargerEmplacements(), this);
}

LotsArticleScreen::~LotsArticleScreen() = default;

QCoro::Task<> LotsArticleScreen::chargerEmplacements()
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    // Without a shop nothing is loaded and m_chargement stays as it is.
    if (!boutique)
        co_return;
    QPointer<LotsArticleScreen> moi(this);
    const std::shared_ptr<EmplacementRepository> depot = conteneur().lire(emplacementRepositoryProvider);
    // Takes the first value only: a location renamed while the screen is open keeps its earlier
    // name here.
    QList<EmplacementsTableData> lus = co_await depot->ecouterEmplacementsAdaptatif(*boutique).premier();
    // The coroutine can resume after the screen is gone; from here on it writes members, so it
    // must stop if moi is null.
    if (!moi)
        co_return;
    m_emplacements = std::move(lus);
    // Cleared after the locations are stored and before the rebuild, so the first list drawn can
    // already name them.
    m_chargement = false;
    m_partie->reconstruire();
}

QString LotsArticleScreen::nomEmplacement(const QString& emplacementId) const
{
    for (const EmplacementsTableData& e : m_emplacements) {
        // A linear search, run for each lot both when its search text is made and when its row is
        // built. A match reads like "Nord / A / 12".
        if (e.id == emplacementId)
            return e.site + QStringLiteral(" / ") + e.warehouse + QStringLiteral(" / ") + e.locationNum;
    }
    return QStringLiteral("Emplacement inconnu");
}

void LotsArticleScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    // Depends only on the shop and the locations, so the button also shows above an error or an
    // empty list. The tests below run in a fixed order: loading, error, no stock yet, no lots,
    // then the list.
    m_nettoyer->setVisible(boutique && !m_chargement);
    if (!boutique || m_chargement) {
        remplacerCorps(pageChargement(this));
        return;
    }
    if (m_erreur) {
        QLabel* erreur =
            texteCentreEcran(QStringLiteral("Erreur : ") + *m_erreur, QStringLiteral("erreurLots"), this);
        erreur->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(CouleursApp::erreur)));
        remplacerCorps(erreur);
        return;
    }
    // Nothing received from the stock stream yet, and no error either.
    if (!m_stock) {
        remplacerCorps(pageChargement(this));
        return;
    }
    const QList<Lot> lots = lotsDe(*m_stock);
    if (lots.isEmpty()) {
        remplacerCorps(
            texteCentreEcran(QStringLiteral("Aucun lot enregistré."), QStringLiteral("aucunLot"), this));
        return;
    }
    // The field is created only when none is on the page. A stock update while the list is shown
    // feeds the existing field, rather than replacing it under the user's typing.
    if (!m_recherche) {
        auto* recherche = new ListSearchField(QStringLiteral("Rechercher un lot..."), this);
        recherche->setObjectName(QStringLiteral("rechercheLots"));
        remplacerCorps(recherche);
        m_recherche = recherche;
    }
    m_recherche->definirElements<Lot>(
        lots,
        [this](const Lot& lot) -> QString {
            // Searches by lot number and by the location's displayed name, not its id.
            return lot.numLot.value_or(QString()) + QLatin1Char(' ') + nomEmplacement(lot.emplacementId);
        },
        [this](const QList<Lot>& retenus) -> QWidget* {
            // The rank serves as key because a lot has no id of its own, and its number may be
            // missing or shared by several entries.
            auto* modele = new ModeleListe<Lot>([](const Lot& lot) { return QString::number(lot.rang); },
                                                [](const Lot& lot, int role) {
                                                    return role == Qt::DisplayRole
                                                               ? QVariant(lot.numLot.value_or(QString()))
                                                               : QVariant();
                                                });
            modele->remplacer(retenus);
            auto* liste =
                new VueListeCartes(nullptr, [this, modele](const QModelIndex& index, QWidget* parent) {
                    const Lot& lot = modele->ligne(index.row());
                    // The location name is looked up when the row is built, from the locations
                    // held at that moment.
                    return ligneLot(lot, nomEmplacement(lot.emplacementId), parent);
                });
            liste->setObjectName(QStringLiteral("listeLots"));
            // The row builder uses the model through a raw pointer, so the view owns it and both
            // go together.
            modele->setParent(liste);
            liste->setModel(modele);
            return liste;
        });
}

void LotsArticleScreen::remplacerCorps(QWidget* corps)
{
    // Any body other than the search field takes that field off the page, so the pointer is
    // dropped and construire makes a new field the next time there are lots. Keeping it would send
    // the rows to a widget no longer shown.
    if (corps != m_recherche.data())
        m_recherche.clear();
    remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
}

QCoro::Task<> LotsArticleScreen::nettoyerLotsVides()
{
    QPointer<LotsArticleScreen> moi(this);
    OptionsConfirmation options{
        .titre = QStringLiteral("Nettoyer les lots vides ?"),
        .message = QStringLiteral(
            "Supprime définitivement les lots à quantité 0 de cet article. Cette action est sans risque : si "
            "une "
            "vente ayant vidé un lot est annulée plus tard, le lot sera automatiquement recréé."),
        .libelleConfirmer = QStringLiteral("Nettoyer"),
        .libelleAnnuler = QStringLiteral("Annuler"),
    };
    const bool confirme = co_await demanderConfirmation(this, std::move(options));
    // The dialog may stay open while the screen closes, so moi is tested before any member is
    // read. Declining ends here without a message.
    if (!moi || !confirme)
        co_return;
    // Read after the confirmation, so the shop used is the one active when the user agreed, not
    // when the dialog opened.
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    const std::shared_ptr<ArticleRepository> articles = conteneur().lire(articleRepositoryProvider);
    QString message;
    try {
        const int supprimes = co_await articles->nettoyerLotsVides(m_articleId, *boutique);
        // A count of 0 gives the "nothing to delete" text; 3 gives "3 lot(s) vide(s)
        // supprimé(s).".
        message = supprimes < 1 ? QStringLiteral("Aucun lot vide à supprimer.")
                                : QString::number(supprimes) + QStringLiteral(" lot(s) vide(s) supprimé(s).");
    } catch (...) {
        // A failure becomes the message itself, so success and error are reported the same way and
        // no exception leaves the detached task.
        message = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    // Tested again because the screen may have closed during the deletion. The list is not
    // refreshed from here: it changes when the stock stream delivers the new document.
    if (moi)
        afficherMessage(this, message);
}
