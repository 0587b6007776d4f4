/*
 * Fills in the article form through widgets found by object name, saves it, and checks the
 * messages shown and what reaches the server or the local cache. Each test has its own router,
 * container and shop; the form is pushed above the list at /articles, so a location back at
 * /articles is the sign that a save ended and the form closed. The shop's VAT settings have to be
 * written before ouvrir(), which waits for the form to load them. A test reads articleId() before
 * saving, because the form may be gone afterwards, and uses it to find the stored article.
 */
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/models/catalogue/app_article.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/catalogue/create_article_screen.h"
#include "app/presentation/screens/catalogue/dialogues_formulaire_article.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/conteneur.h"
#include "platform/ui/barre_message.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"

namespace
{
// Builds a cache row for an active article without category or VAT; nothing is stored until the
// caller passes it to upsertArticle. The reference derives from the id, so "riz" gives "ART-riz".
// No cost is set, which combinaisonEnregistree() relies on.
ArticlesTableCompanion
ligne(const QString& boutique, const QString& id, const QString& nom, const QString& type, double ht)
{
    ArticlesTableCompanion l;
    l.id = id;
    l.boutiqueId = boutique;
    l.type = type;
    l.ref = QStringLiteral("ART-") + id;
    l.nom = nom;
    l.categorieId = QString();
    l.statut = QStringLiteral("actif");
    l.prixVenteHt = ht;
    l.tvaActive = false;
    l.tva = 0.0;
    return l;
}

// Builds the article from a document map, as if it had been read from the backend, but writes
// nothing to the server. The edit form receives it only as the extra of its route.
AppArticle articleStocke(const QString& id, const QString& type, const Carte& infos, const Carte& autres = {})
{
    Carte donnees = autres;
    donnees.inserer(QStringLiteral("type"), type);
    donnees.inserer(QStringLiteral("infos_generales"), infos);
    return AppArticle::depuisFirestore(id, donnees);
}
} // namespace

// The article form over the real cache and backend, inside a router, driven as a user would.
class TestCreateArticleScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nouvelArticleAvecTvaBoutique();
    void apercuTva();
    void enregistrementSansTva();
    void editionTtcEtCategorieAncienne();
    void verifications_data();
    void verifications();
    void conditionnements();
    void combinaisonEnregistree();
    void forfait();
    void enregistrementHorsLigne();

private:
    void configurerTva(bool active, const QString& mode, double taux);
    CreateArticleScreen* ouvrir(const std::optional<AppArticle>& article = std::nullopt);
    // Gives null for an unknown name, and saisir() and texte() use what they find without a test.
    // They therefore need an open form and the exact object name of an existing widget.
    AppTextField* champ(const QString& nom) { return m_ecran->findChild<AppTextField*>(nom); }
    // Sets the whole text at once, replacing what was there, so the form reacts to the final text
    // and not to each key.
    void saisir(const QString& nom, const QString& texte) { champ(nom)->saisie()->setText(texte); }
    QString texte(const QString& nom) { return m_ecran->findChild<QLabel*>(nom)->text(); }
    QString erreur();
    void enregistrer();
    Carte documentServeur(const QString& id);
    AppDatabase& db() { return *m_env->database(*m_conteneur); }

    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::shared_ptr<Routeur> m_routeur;
    // The form belongs to the router's pages, not to the test. The guarded pointer becomes null
    // when the form is destroyed, so after a successful save it must not be used without a test.
    QPointer<CreateArticleScreen> m_ecran;
    QString m_boutique;
};

void TestCreateArticleScreen::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
}

// The order matters here. The router is built first because the container receives it as an
// override at creation, and the shop is made before it is selected and written into the profile.
void TestCreateArticleScreen::init()
{
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    m_env->definirEnLigne(true);
    // The builders read m_conteneur when a route is opened, not when it is declared. The router
    // can thus start before the container is assigned, since its first location, /articles, only
    // needs a label.
    std::vector<Route> routes{
        Route{QStringLiteral("/articles"),
              [](const EtatNavigation&) { return new QLabel(QStringLiteral("liste")); }},
        Route{QStringLiteral("/articles/nouveau"),
              [this](const EtatNavigation&) { return new CreateArticleScreen(*m_conteneur, std::nullopt); }},
        Route{QStringLiteral("/articles/:articleId/edition"), [this](const EtatNavigation& e) {
                  // This route needs an AppArticle as its extra and dereferences it without a
                  // test; ouvrir() passes it along with the push.
                  return new CreateArticleScreen(*m_conteneur, *e.extraDe<AppArticle>());
              }}};
    // The lots and movements screens, shown as the texts they were given.
    for (const QString& motif :
         {QStringLiteral("/articles/:articleId/lots"), QStringLiteral("/articles/:articleId/mouvements")})
        routes.push_back(Route{motif, [](const EtatNavigation& e) {
                                   // Joins the two texts, for example "e1|Mangue". A push without
                                   // the map shows "sans textes", so the omission appears as a
                                   // failed comparison rather than a crash.
                                   const auto* textes = e.extraDe<QMap<QString, QString>>();
                                   return new QLabel(textes ? textes->value(QStringLiteral("articleId")) +
                                                                  QLatin1Char('|') +
                                                                  textes->value(QStringLiteral("nomArticle"))
                                                            : QStringLiteral("sans textes"));
                               }});
    m_routeur = std::make_shared<Routeur>(std::move(routes), QStringLiteral("/articles"));
    m_routeur->demarrer();
    std::vector<Surcharge> surcharges;
    surcharges.push_back(appRouterProvider.surchargerParValeur(m_routeur));
    m_conteneur = m_env->nouveauConteneur(std::move(surcharges));
    m_boutique = m_env->nouvelleBoutique();
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    BaseDocuments& d = m_env->kit().documents();
    const RefDocument profil = d.document(QStringLiteral("utilisateurs/") + m_env->uid());
    // The user is the same for the whole run, so an earlier test may already have created the
    // profile. It is written only when the server has none.
    if (!attendre(d.lire(profil, SourceLecture::Serveur)).existe())
        attendre(d.definir(profil, Carte{{QStringLiteral("boutiques_ids"), Liste{Valeur(m_boutique)}}}));
}

// Deleting the host first destroys the screens while the router and the container they refer to
// still exist. Only then are the router and the container released.
void TestCreateArticleScreen::cleanup()
{
    m_env->definirEnLigne(true);
    delete m_routeur->hote();
    m_routeur.reset();
    m_conteneur.reset();
}

// Reads the whole shop document, puts in config_tva and writes everything back, so the shop's
// other fields are kept. It must run before ouvrir(), as the form takes its VAT state from these
// settings.
void TestCreateArticleScreen::configurerTva(bool active, const QString& mode, double taux)
{
    const QString chemin = QStringLiteral("boutiques/") + m_boutique;
    BaseDocuments& d = m_env->kit().documents();
    Carte boutique = attendre(d.lire(d.document(chemin), SourceLecture::Serveur)).donnees();
    boutique.inserer(QStringLiteral("config_tva"), Carte{{QStringLiteral("tva_active"), active},
                                                         {QStringLiteral("mode_prix"), mode},
                                                         {QStringLiteral("taux_defaut"), taux}});
    m_env->ecrireSurServeur(chemin, boutique);
}

// Pushes the new or edit form, waits up to 20 seconds for its loading to end and opens the
// advanced options, so the inputs kept there can be visible to the tests. It returns nullptr when
// the current page is not the form or loading does not end, so callers wrap it in QVERIFY.
CreateArticleScreen* TestCreateArticleScreen::ouvrir(const std::optional<AppArticle>& article)
{
    QStackedWidget* hote = m_routeur->hote();
    hote->resize(1366, 768);
    hote->show();
    if (article)
        m_routeur->push(QStringLiteral("/articles/%1/edition").arg(article->id), *article);
    else
        m_routeur->push(QStringLiteral("/articles/nouveau"));
    m_ecran = qobject_cast<CreateArticleScreen*>(m_routeur->ecranCourant());
    if (!m_ecran)
        return nullptr;
    if (!QTest::qWaitFor([this] { return !m_ecran->chargement(); }, 20000))
        return nullptr;
    m_ecran->findChild<QToolButton*>(QStringLiteral("optionsAvancees"))->setChecked(true);
    // Lets the pending layout work run, so that later clicks fall on the final positions of the
    // widgets.
    QCoreApplication::processEvents();
    return m_ecran;
}

// Gives an empty string while the label is hidden, so a leftover text in it does not count as an
// error.
QString TestCreateArticleScreen::erreur()
{
    auto* label = m_ecran->findChild<QLabel*>(QStringLiteral("erreurArticle"));
    return label->isVisible() ? label->text() : QString();
}

// Only clicks the button and does not wait for the save. A refused form can be checked at once
// with erreur(); for an accepted one the test must poll the router's location.
void TestCreateArticleScreen::enregistrer()
{
    auto* bouton = m_ecran->findChild<PrimaryButton*>(QStringLiteral("boutonEnregistrer"));
    QTest::mouseClick(bouton, Qt::LeftButton);
}

// Reads from the server, so call it only after an online save has ended, which the tests see by
// the return to /articles.
Carte TestCreateArticleScreen::documentServeur(const QString& id)
{
    BaseDocuments& d = m_env->kit().documents();
    return attendre(d.lire(d.document(QStringLiteral("boutiques/%1/articles/%2").arg(m_boutique, id)),
                           SourceLecture::Serveur))
        .donnees();
}

void TestCreateArticleScreen::nouvelArticleAvecTvaBoutique()
{
    configurerTva(true, QStringLiteral("ht"), 19.25);
    QVERIFY(ouvrir());
    // The title is looked for from the window, because it belongs to the frame around the form and
    // not to the form itself.
    QCOMPARE(m_routeur->hote()->window()->findChild<QLabel*>(QStringLiteral("titreBarre"))->text(),
             QStringLiteral("Nouvel article"));
    // A new article has no lots to show yet, so the button must not exist at all;
    // editionTtcEtCategorieAncienne() finds it on an edited one.
    QVERIFY(!m_ecran->findChild<QPushButton*>(QStringLiteral("voirLots")));
    QVERIFY(m_ecran->findChild<QRadioButton*>(QStringLiteral("type_physique"))->isChecked());
    QVERIFY(m_ecran->findChild<QCheckBox*>(QStringLiteral("caseTva"))->isChecked());
    // With VAT on in the shop, a new form starts with the VAT box ticked and the shop's rate
    // filled in.
    QCOMPARE(champ(QStringLiteral("champTaux"))->texte(), QStringLiteral("19.25"));
    QCOMPARE(champ(QStringLiteral("champPrixAchat"))->texte(), QStringLiteral("1"));
    QCOMPARE(texte(QStringLiteral("panneauPrf")),
             QStringLiteral("PRF et marge : 0 — sera calculé après la première réception fournisseur."));
    QCOMPARE(m_ecran->libellePrixBase(), QStringLiteral("Prix de vente HT"));
    capturerEcran(m_routeur->hote(), QStringLiteral("formulaire_article_bien"));
    // Changing the type must rename the page and bring up the service inputs in the same form,
    // without a new navigation.
    m_ecran->findChild<QRadioButton*>(QStringLiteral("type_service"))->click();
    QCOMPARE(m_routeur->hote()->window()->findChild<QLabel*>(QStringLiteral("titreBarre"))->text(),
             QStringLiteral("Nouveau service"));
    QVERIFY(champ(QStringLiteral("champDureeExecution"))->isVisible());
    capturerEcran(m_routeur->hote(), QStringLiteral("formulaire_article_service"));
}

void TestCreateArticleScreen::apercuTva()
{
    configurerTva(true, QStringLiteral("ttc"), 0);
    QVERIFY(ouvrir());
    // A default rate of 0 leaves the input empty rather than showing a zero.
    QCOMPARE(champ(QStringLiteral("champTaux"))->texte(), QString());
    saisir(QStringLiteral("champPrix"), QStringLiteral("1193"));
    saisir(QStringLiteral("champTaux"), QStringLiteral("19,25"));
    // 1193 / 1.1925 is about 1000.42, shown as 1000, and the remaining 192.58 is shown as 193. The
    // rate is typed with a comma, which must read the same as the point used further down.
    QCOMPARE(texte(QStringLiteral("apercuTva")), QStringLiteral("HT : 1000  •  TVA : 193  •  TTC : 1193"));
    // A rate of 150 is not used for a calculation: the preview returns to its hint, just as it
    // does for an unreadable price.
    saisir(QStringLiteral("champTaux"), QStringLiteral("150"));
    QCOMPARE(texte(QStringLiteral("apercuTva")),
             QStringLiteral("Saisissez le prix pour voir le détail HT / TVA / TTC."));
    saisir(QStringLiteral("champTaux"), QStringLiteral("19.25"));
    saisir(QStringLiteral("champPrix"), QStringLiteral("abc"));
    QCOMPARE(texte(QStringLiteral("apercuTva")),
             QStringLiteral("Saisissez le prix pour voir le détail HT / TVA / TTC."));

    // Saved in TTC mode: the typed TTC price and the derived HT.
    saisir(QStringLiteral("champNom"), QStringLiteral("Savon"));
    saisir(QStringLiteral("champPrix"), QStringLiteral("1193"));
    // Taken before the save, because the form closes when the save succeeds.
    const QString id = m_ecran->articleId();
    enregistrer();
    QTRY_COMPARE_WITH_TIMEOUT(m_routeur->emplacement(), QStringLiteral("/articles"), 20000);
    const Carte infos = documentServeur(id).valeur(QStringLiteral("infos_generales")).carte();
    QCOMPARE(infos.valeur(QStringLiteral("prix_vente_ttc")).versReel(), 1193.0);
    // The derived price is stored rounded: 1000, not the 1000.42 that the division gives. QCOMPARE
    // tolerates only a tiny relative difference on doubles, so an unrounded value would fail.
    QCOMPARE(infos.valeur(QStringLiteral("prix_vente_ht")).versReel(), 1000.0);
    QCOMPARE(infos.valeur(QStringLiteral("tva")).versReel(), 19.25);
}

// Shop VAT off: no VAT inputs; "1500,50" saves 1500.5 and an emptied purchase price saves 1.
void TestCreateArticleScreen::enregistrementSansTva()
{
    QVERIFY(ouvrir());
    // The VAT widgets exist even when the shop has no VAT, so the test asks whether they are
    // hidden, not whether they are missing.
    QVERIFY(!m_ecran->findChild<QCheckBox*>(QStringLiteral("caseTva"))->isVisible());
    QVERIFY(!champ(QStringLiteral("champTaux"))->isVisible());
    QVERIFY(!m_ecran->findChild<QLabel*>(QStringLiteral("apercuTva"))->isVisible());
    QCOMPARE(m_ecran->libellePrixBase(), QStringLiteral("Prix de vente"));
    saisir(QStringLiteral("champNom"), QStringLiteral("  Riz  "));
    saisir(QStringLiteral("champPrix"), QStringLiteral("1500,50"));
    saisir(QStringLiteral("champPrixAchat"), QString());
    saisir(QStringLiteral("champSeuilMin"), QStringLiteral("2,5"));
    const QString id = m_ecran->articleId();
    QVERIFY(!id.isEmpty());
    enregistrer();
    QTRY_COMPARE_WITH_TIMEOUT(m_routeur->emplacement(), QStringLiteral("/articles"), 20000);
    const Carte doc = documentServeur(id);
    const Carte infos = doc.valeur(QStringLiteral("infos_generales")).carte();
    QCOMPARE(infos.valeur(QStringLiteral("nom")).versTexte(), QStringLiteral("Riz"));
    QCOMPARE(infos.valeur(QStringLiteral("prix_vente_ht")).versReel(), 1500.5);
    // No reference was typed, so the form has to make one; only its prefix can be known here.
    QVERIFY(infos.valeur(QStringLiteral("ref")).versTexte().startsWith(QStringLiteral("ART-")));
    QCOMPARE(doc.valeur(QStringLiteral("config_achat"))
                 .carte()
                 .valeur(QStringLiteral("prix_achat_principal_enc"))
                 .versReel(),
             1.0);
    QCOMPARE(
        doc.valeur(QStringLiteral("config_stock")).carte().valeur(QStringLiteral("seuil_min")).versReel(),
        2.5);
    // A physical article keeps the service settings as null, while its purchase and stock blocks
    // are filled.
    QVERIFY(doc.valeur(QStringLiteral("config_service")).estNul());
}

// An edited article in TTC mode without a stored TTC price shows the computed TTC; an old category
// name is resolved to the entry of that name, a missing unit name is added.
void TestCreateArticleScreen::editionTtcEtCategorieAncienne()
{
    configurerTva(true, QStringLiteral("ttc"), 19.25);
    // This entry must be on the server before the form opens, since the form resolves the
    // article's old category text against it. "  fruits " has to match "Fruits" despite its case
    // and outer spaces.
    m_env->ecrireSurServeur(QStringLiteral("boutiques/%1/categories/c1").arg(m_boutique),
                            Carte{{QStringLiteral("nom"), QStringLiteral("Fruits")}});
    const AppArticle article =
        articleStocke(QStringLiteral("e1"), QStringLiteral("physique"),
                      Carte{{QStringLiteral("nom"), QStringLiteral("Mangue")},
                            {QStringLiteral("categorie_id"), QStringLiteral("  fruits ")},
                            {QStringLiteral("prix_vente_ht"), 1000},
                            {QStringLiteral("tva"), 19.25},
                            {QStringLiteral("tva_active"), true}});
    QVERIFY(ouvrir(article));
    // No TTC price was stored, so it is computed: 1000 × 1.1925 = 1192.5, shown rounded as 1193.
    QCOMPARE(champ(QStringLiteral("champPrix"))->texte(), QStringLiteral("1193"));
    // The type choice is not offered when editing, so the type of a stored article cannot be
    // changed from this form.
    QVERIFY(!m_ecran->findChild<QRadioButton*>(QStringLiteral("type_physique")));
    BaseDocuments& d = m_env->kit().documents();
    // "  fruits " named the existing entry: no category was added.
    QCOMPARE(
        attendre(d.lire(RequeteCloud(d.collection(QStringLiteral("boutiques/%1/categories").arg(m_boutique))),
                        SourceLecture::Serveur))
            .documents.size(),
        size_t(1));
    // The lambda is called again at each poll and reads the units from the server each time, since
    // the missing unit may arrive there after the form has finished loading. The article names no
    // unit, and the one expected is "pièce".
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const InstantaneDocument& u :
                 attendre(
                     d.lire(RequeteCloud(d.collection(QStringLiteral("boutiques/%1/unites").arg(m_boutique))),
                            SourceLecture::Serveur))
                     .documents)
                if (u.donnees().valeur(QStringLiteral("nom")).versTexte() == QStringLiteral("pièce"))
                    return true;
            return false;
        }(),
        20000);
    QCOMPARE(m_ecran->findChild<PrimaryButton*>(QStringLiteral("boutonEnregistrer"))->text(),
             QStringLiteral("Enregistrer"));

    // Lots and movements open on top of the form with the stored name, not the one being typed.
    champ(QStringLiteral("champNom"))->definirTexte(QStringLiteral("Mangue verte"));
    for (const auto& [bouton, chemin] :
         {std::pair{QStringLiteral("voirLots"), QStringLiteral("/articles/e1/lots")},
          std::pair{QStringLiteral("voirMouvements"), QStringLiteral("/articles/e1/mouvements")}}) {
        m_ecran->findChild<QPushButton*>(bouton)->click();
        QCOMPARE(m_routeur->emplacement(), chemin);
        QCOMPARE(qobject_cast<QLabel*>(m_routeur->ecranCourant())->text(), QStringLiteral("e1|Mangue"));
        // Returns to the same form, so m_ecran is still good for the second button.
        m_routeur->pop();
    }
}

// Each row breaks one rule and leaves the others satisfied, so the message points to that rule.
// The name is filled in every time, which means the first message comes from the price alone.
// "12x" must be refused as a whole and not read as 12, and a duration of "abc" counts as no
// duration.
void TestCreateArticleScreen::verifications_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("prix");
    QTest::addColumn<QString>("duree");
    QTest::addColumn<QString>("message");
    const QString obligatoire = QStringLiteral("Le nom et le prix de vente sont obligatoires.");
    const QString duree = QStringLiteral(
        "La durée d'exécution est obligatoire pour un service, sauf si \"Sans durée fixe\" est coché.");
    QTest::newRow("prix vide") << "physique"
                               << ""
                               << "" << obligatoire;
    QTest::newRow("prix illisible") << "physique"
                                    << "12x"
                                    << "" << obligatoire;
    QTest::newRow("durée vide") << "service"
                                << "100"
                                << "" << duree;
    QTest::newRow("durée illisible") << "service"
                                     << "100"
                                     << "abc" << duree;
    QTest::newRow("combinaison vide")
        << "combinaison"
        << "100"
        << "" << QStringLiteral("Une combinaison doit contenir au moins un composant.");
}

void TestCreateArticleScreen::verifications()
{
    QFETCH(QString, type);
    QFETCH(QString, prix);
    QFETCH(QString, duree);
    QFETCH(QString, message);
    QVERIFY(ouvrir());
    m_ecran->findChild<QRadioButton*>(QStringLiteral("type_") + type)->click();
    saisir(QStringLiteral("champNom"), QStringLiteral("Nom"));
    saisir(QStringLiteral("champPrix"), prix);
    // The duration input exists for each type, hidden or not, so it can be set without looking at
    // the type.
    saisir(QStringLiteral("champDureeExecution"), duree);
    enregistrer();
    QCOMPARE(erreur(), message);
    // The location has not moved, which shows that the refused form stayed open with what was
    // typed.
    QCOMPARE(m_routeur->emplacement(), QStringLiteral("/articles/nouveau"));
}

// The packaging dialog refuses factors 0, -2 and 1,5 and accepts 1.5; an edited entry keeps its place.
void TestCreateArticleScreen::conditionnements()
{
    QVERIFY(ouvrir());
    // Searches again at each call, since every opening has its own dialog and a kept pointer would
    // go stale after a close.
    const auto dialogue = [this] { return m_ecran->findChild<DialogueConditionnement*>(); };
    // Goes through one addition and returns the error shown, or an empty string when the entry was
    // accepted. Its own failures come back as texts too, so that the caller's QCOMPARE reports
    // them: the check macros leave with a plain return, which a lambda returning a QString cannot
    // do.
    const auto ajouter = [&](const QString& nom, const QString& facteur) -> QString {
        QTest::mouseClick(m_ecran->findChild<QPushButton*>(QStringLiteral("ajouterConditionnement")),
                          Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return dialogue() && dialogue()->isVisible(); }))
            return QStringLiteral("pas de dialogue");
        DialogueConditionnement* d = dialogue();
        d->findChild<AppTextField*>(QStringLiteral("nom"))->definirTexte(nom);
        d->findChild<AppTextField*>(QStringLiteral("facteur"))->definirTexte(facteur);
        d->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
        auto* e = d->findChild<QLabel*>(QStringLiteral("erreurDialogue"));
        const QString texteErreur = d->isVisible() && e->isVisible() ? e->text() : QString();
        // A refused entry leaves the dialog open, so it is dismissed here. The wait that follows
        // makes sure the next call cannot find this dialog instead of its own.
        if (d->isVisible())
            d->reject();
        if (!QTest::qWaitFor([&] { return !dialogue(); }))
            return QStringLiteral("dialogue resté ouvert");
        return texteErreur;
    };
    const QString refuse = QStringLiteral("Le facteur doit être un nombre positif.");
    QCOMPARE(ajouter(QStringLiteral("Carton"), QStringLiteral("0")), refuse);
    QCOMPARE(ajouter(QStringLiteral("Carton"), QStringLiteral("-2")), refuse);
    QCOMPARE(ajouter(QStringLiteral("Carton"), QStringLiteral("1,5")), refuse);
    // The factor is valid here, so the message can only come from the empty name.
    QCOMPARE(ajouter(QString(), QStringLiteral("2")), QStringLiteral("Le nom est obligatoire."));
    QCOMPARE(ajouter(QStringLiteral("A"), QStringLiteral("1.5")), QString());
    QCOMPARE(ajouter(QStringLiteral("B"), QStringLiteral("12")), QString());
    QCOMPARE(ajouter(QStringLiteral("C"), QStringLiteral("24")), QString());
    // Hidden labels are skipped, because rows replaced after a change may still exist for a while
    // before they are deleted.
    const auto lignes = [this] {
        QStringList textes;
        for (QLabel* l : m_ecran->findChildren<QLabel*>(QStringLiteral("texteConditionnement")))
            if (l->isVisible())
                textes.append(l->text());
        return textes;
    };
    QTRY_COMPARE(lignes(), (QStringList{QStringLiteral("A — facteur 1.5"), QStringLiteral("B — facteur 12"),
                                        QStringLiteral("C — facteur 24")}));
    QList<QPushButton*> modifier;
    for (QPushButton* b : m_ecran->findChildren<QPushButton*>(QStringLiteral("modifierConditionnement")))
        if (b->isVisible())
            modifier.append(b);
    // Index 1 is the second visible row, B. The dialog must open filled with that entry, hence the
    // check of its factor, 12, before only the name is changed.
    QTest::mouseClick(modifier.at(1), Qt::LeftButton);
    QTRY_VERIFY(dialogue() && dialogue()->isVisible());
    QCOMPARE(dialogue()->findChild<AppTextField*>(QStringLiteral("facteur"))->texte(), QStringLiteral("12"));
    dialogue()->findChild<AppTextField*>(QStringLiteral("nom"))->definirTexte(QStringLiteral("B2"));
    dialogue()->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    QTRY_COMPARE(lignes(), (QStringList{QStringLiteral("A — facteur 1.5"), QStringLiteral("B2 — facteur 12"),
                                        QStringLiteral("C — facteur 24")}));
}

// A combination stores no settings blocks, visible_externe false and its components.
void TestCreateArticleScreen::combinaisonEnregistree()
{
    // Cached before the form opens, so that there is an article to choose as a component.
    attendre(db().articlesDao().upsertArticle(
        ligne(m_boutique, QStringLiteral("riz"), QStringLiteral("Riz"), QStringLiteral("physique"), 500)));
    QVERIFY(ouvrir());
    // Ticked while the type is still physical, then the type is changed: the saved combination
    // must hold false all the same.
    m_ecran->findChild<QCheckBox*>(QStringLiteral("caseVisibleExterne"))->setChecked(true);
    m_ecran->findChild<QRadioButton*>(QStringLiteral("type_combinaison"))->click();
    QCOMPARE(texte(QStringLiteral("aucunComposant")),
             QStringLiteral("Aucun composant ajouté. Au moins un composant est obligatoire."));
    QTest::mouseClick(m_ecran->findChild<QPushButton*>(QStringLiteral("ajouterComposant")), Qt::LeftButton);
    QTRY_VERIFY(m_ecran->findChild<DialogueComposant*>());
    DialogueComposant* d = m_ecran->findChild<DialogueComposant*>();
    // Nothing is chosen yet, so the missing article is reported before the quantity is looked at.
    d->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    QCOMPARE(d->findChild<QLabel*>(QStringLiteral("erreurDialogue"))->text(),
             QStringLiteral("Choisissez un article."));
    // Sends the field's signal directly instead of going through its search dialog; the component
    // dialog then takes "riz" as the chosen article.
    emit d->findChild<SearchSelectField*>(QStringLiteral("article"))->idChoisi(QStringLiteral("riz"));
    // A comma is refused in a quantity, although the price input of this form accepts one: "1,5"
    // fails here and "1.5" passes below. Each refusal leaves the same dialog open, so d stays
    // usable through the loop.
    for (const QString& q : {QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("1,5")}) {
        d->findChild<AppTextField*>(QStringLiteral("quantite"))->definirTexte(q);
        d->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
        QCOMPARE(d->findChild<QLabel*>(QStringLiteral("erreurDialogue"))->text(),
                 QStringLiteral("La quantité doit être un nombre positif."));
    }
    d->findChild<AppTextField*>(QStringLiteral("quantite"))->definirTexte(QStringLiteral("1.5"));
    d->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    QTRY_VERIFY(!m_ecran->findChild<DialogueComposant*>());
    QTRY_VERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("texteComposant")));
    QCOMPARE(texte(QStringLiteral("texteComposant")), QStringLiteral("Riz — qté 1.5"));
    // The cached article carries no cost, so 1.5 times nothing gives a PRF of 0.00, and 0 is also
    // what the save must store in prf_enc.
    QCOMPARE(texte(QStringLiteral("coutCombinaison")), QStringLiteral("PRF : 0.00\nMarge : 0.00"));

    m_ecran->findChild<QCheckBox*>(QStringLiteral("caseLocation"))->setChecked(true);
    saisir(QStringLiteral("champNom"), QStringLiteral("Location riz"));
    saisir(QStringLiteral("champPrix"), QStringLiteral("900"));
    // An unreadable rental duration has to block the save and keep the form open, so the test can
    // correct it and save again.
    saisir(QStringLiteral("champDureeLocation"), QStringLiteral("abc"));
    enregistrer();
    QCOMPARE(erreur(), QStringLiteral("Saisissez une durée de location valide."));
    saisir(QStringLiteral("champDureeLocation"), QStringLiteral("3"));
    // The price label follows the duration as it is typed: "3" turns it into the price for 3 days.
    QCOMPARE(m_ecran->findChild<AppTextField*>(QStringLiteral("champPrix"))->findChild<QLabel*>()->text(),
             QStringLiteral("Prix de vente pour 3 jours"));
    const QString id = m_ecran->articleId();
    enregistrer();
    QTRY_COMPARE_WITH_TIMEOUT(m_routeur->emplacement(), QStringLiteral("/articles"), 20000);
    const Carte doc = documentServeur(id);
    QCOMPARE(doc.valeur(QStringLiteral("infos_generales")).carte().valeur(QStringLiteral("visible_externe")),
             Valeur(false));
    QCOMPARE(doc.valeur(QStringLiteral("prf_enc")).versReel(), 0.0);
    // The settings block may be missing or stored as null; both mean that a combination has none.
    QVERIFY(!doc.contient(QStringLiteral("config_stock")) ||
            doc.valeur(QStringLiteral("config_stock")).estNul());
    QVERIFY(!doc.contient(QStringLiteral("config_achat")) ||
            doc.valeur(QStringLiteral("config_achat")).estNul());
    QCOMPARE(doc.valeur(QStringLiteral("est_location")), Valeur(true));
    QCOMPARE(doc.valeur(QStringLiteral("duree_location")).versReel(), 3.0);
    QCOMPARE(doc.valeur(QStringLiteral("composants")).liste().size(), 1);
}

// Follows the rules of a package: its component must be a service, it excludes rental, and its
// price is compared with the sum of its sessions.
void TestCreateArticleScreen::forfait()
{
    attendre(db().articlesDao().upsertArticle(
        ligne(m_boutique, QStringLiteral("riz"), QStringLiteral("Riz"), QStringLiteral("physique"), 500)));
    QVERIFY(ouvrir());
    m_ecran->findChild<QRadioButton*>(QStringLiteral("type_combinaison"))->click();
    m_ecran->findChild<QCheckBox*>(QStringLiteral("caseForfait"))->setChecked(true);
    QTest::mouseClick(m_ecran->findChild<QPushButton*>(QStringLiteral("ajouterComposant")), Qt::LeftButton);
    // Only a physical article is cached, so the form has no service to offer and shows this
    // message instead of opening the dialog.
    QTRY_COMPARE(erreur(),
                 QStringLiteral("Aucun service disponible pour composer ce forfait. Créez-en un d'abord."));
    QVERIFY(!m_ecran->findChild<DialogueComposant*>());

    attendre(db().articlesDao().upsertArticle(ligne(
        m_boutique, QStringLiteral("seance"), QStringLiteral("Séance"), QStringLiteral("service"), 2000)));
    // Unticked so that a physical article can be chosen as the component. Ticking the box again
    // later leaves "riz" in place, which is how the test reaches the check made on saving.
    m_ecran->findChild<QCheckBox*>(QStringLiteral("caseForfait"))->setChecked(false);
    QTest::mouseClick(m_ecran->findChild<QPushButton*>(QStringLiteral("ajouterComposant")), Qt::LeftButton);
    QTRY_VERIFY(m_ecran->findChild<DialogueComposant*>());
    DialogueComposant* d = m_ecran->findChild<DialogueComposant*>();
    emit d->findChild<SearchSelectField*>(QStringLiteral("article"))->idChoisi(QStringLiteral("riz"));
    d->findChild<AppTextField*>(QStringLiteral("quantite"))->definirTexte(QStringLiteral("10"));
    d->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    QTRY_VERIFY(!m_ecran->findChild<DialogueComposant*>());
    m_ecran->findChild<QCheckBox*>(QStringLiteral("caseLocation"))->setChecked(true);
    // Ticking the package box must untick rental, as the two cannot go together. With a component
    // already present, the add button must be hidden as well.
    m_ecran->findChild<QCheckBox*>(QStringLiteral("caseForfait"))->setChecked(true);
    QVERIFY(!m_ecran->findChild<QCheckBox*>(QStringLiteral("caseLocation"))->isChecked());
    QVERIFY(!m_ecran->findChild<QPushButton*>(QStringLiteral("ajouterComposant"))->isVisible());
    saisir(QStringLiteral("champNom"), QStringLiteral("Forfait"));
    saisir(QStringLiteral("champPrix"), QStringLiteral("15000"));
    enregistrer();
    QCOMPARE(erreur(), QStringLiteral("Le composant d'un forfait doit être un service."));

    // The wrong component is replaced through its own edit button, since nothing can be added any
    // more. The quantity is not typed again, so the 10 entered earlier must be kept.
    QTest::mouseClick(m_ecran->findChild<QPushButton*>(QStringLiteral("modifierComposant")), Qt::LeftButton);
    QTRY_VERIFY(m_ecran->findChild<DialogueComposant*>());
    d = m_ecran->findChild<DialogueComposant*>();
    emit d->findChild<SearchSelectField*>(QStringLiteral("article"))->idChoisi(QStringLiteral("seance"));
    d->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    QTRY_VERIFY(!m_ecran->findChild<DialogueComposant*>());
    // The cached service costs 2000, so 10 sessions make 20000; against the package price of 15000
    // the difference is 5000.
    QTRY_COMPARE(
        texte(QStringLiteral("panneauForfait")),
        QStringLiteral("Prix unitaire × 10 séances = 20000 — Prix de ce forfait : 15000 (écart : 5000)"));
    capturerEcran(m_routeur->hote(), QStringLiteral("formulaire_article_forfait"));
}

// Offline: the article is cached and queued under the reserved id, the message shown, the form closed.
void TestCreateArticleScreen::enregistrementHorsLigne()
{
    QVERIFY(ouvrir());
    // The network is cut only after the form has loaded, so the test covers saving offline and not
    // opening the form offline.
    m_env->definirEnLigne(*m_conteneur, false);
    saisir(QStringLiteral("champNom"), QStringLiteral("Hors ligne"));
    saisir(QStringLiteral("champPrix"), QStringLiteral("250"));
    const QString id = m_ecran->articleId();
    // Kept before the save because the message appears in the window, which remains after the form
    // has closed.
    QWidget* fenetre = m_routeur->hote()->window();
    enregistrer();
    QTRY_COMPARE_WITH_TIMEOUT(m_routeur->emplacement(), QStringLiteral("/articles"), 20000);
    auto* message = fenetre->findChild<BarreMessage*>();
    QVERIFY(message);
    QCOMPARE(message->findChild<QLabel*>()->text(),
             QStringLiteral("Enregistré, sera synchronisé dès le retour de connexion."));
    bool enCache = false;
    // The id and the name must match on the same row: the article has to be cached under the id
    // the form had before it was saved.
    for (const ArticlesTableData& a : attendre(db().articlesDao().ecouterArticles(m_boutique).premier()))
        enCache = enCache || (a.id == id && a.nom == QStringLiteral("Hors ligne"));
    QVERIFY(enCache);
}

QTEST_MAIN(TestCreateArticleScreen)
#include "test_create_article_screen.moc"
