/*
 * Checks how stock movements are labelled, coloured and read from documents, then how one
 * article's history shows on screen. The screen tests write documents to the server with
 * mouvement(), build the screen with ouvrir() and poll its rows through lignes(), since the data
 * reaches the widgets some time after the screen opens. One server environment serves the whole
 * run, while init() takes a new container and a new boutique for each test, which keeps the
 * movements of one test out of the next.
 */
#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/session/cold_start_controller.h"
#include "app/data/models/stock/app_mouvement_stock.h"
#include "app/presentation/screens/stock/libelles_mouvement_stock.h"
#include "app/presentation/screens/stock/mouvements_stock_screen.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/values/horodatage.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/saisie_clavier.h"

namespace
{
// The arguments run day, month, year, the reverse of QDate's order: le(5, 3, 2025) is 5 March
// 2025. The hour is fixed at 10:00 local time.
Horodatage le(int jour, int mois, int annee)
{
    return Horodatage::depuisQDateTime(QDateTime(QDate(annee, mois, jour), QTime(10, 0)));
}
} // namespace

// The movement history of an article over the real backend.
class TestMouvementsStock : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once, then init() and cleanup() around every test function, and
    // around each row when the function has a _data slot.
    void initTestCase();
    void init();
    void cleanup();

    void libelles_data();
    void libelles();
    void lectureDuDocument();
    void listeTrieeRechercheEtAuteurs();
    void listesVides_data();
    void listesVides();
    void accesRestreint();

private:
    void mouvement(const QString& id, Carte champs);
    void ouvrir(const QString& articleId = QStringLiteral("a1"));
    QStringList lignes();

    // Members are destroyed in reverse order, so the screen goes before the container it was built
    // on, and the container before the environment that made it.
    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<MouvementsStockScreen> m_ecran;
    // Set by init() and used in the document paths, so mouvement() can't be called before init().
    QString m_boutique;
};

void TestMouvementsStock::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
}

void TestMouvementsStock::init()
{
    m_conteneur = m_env->nouveauConteneur();
    m_boutique = m_env->nouvelleBoutique();
    // The screen is given an article but no boutique, which leaves the container to supply the
    // active one.
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    BaseDocuments& d = m_env->kit().documents();
    // Attaches the signed-in user to the boutique through boutiques_ids. The write is waited for,
    // so the link is in place before a test opens a screen; accesRestreint() removes this document
    // again.
    attendre(d.definir(d.document(QStringLiteral("utilisateurs/") + m_env->uid()),
                       Carte{{QStringLiteral("boutiques_ids"), Liste{Valeur(m_boutique)}}}));
}

void TestMouvementsStock::cleanup()
{
    // The screen was constructed from *m_conteneur, so it has to go first.
    m_ecran.reset();
    m_conteneur.reset();
    // The "hors ligne" row cuts the connection of the shared environment. Without this line the
    // tests after it would start offline.
    m_env->definirEnLigne(true);
}

void TestMouvementsStock::mouvement(const QString& id, Carte champs)
{
    // The default "a1" matches the default of ouvrir(), so a movement shows up without naming its
    // article. A caller's own article_id is kept, as with "a2" for the movement "autre".
    if (!champs.contient(QStringLiteral("article_id")))
        champs.inserer(QStringLiteral("article_id"), QStringLiteral("a1"));
    m_env->ecrireSurServeur(QStringLiteral("boutiques/%1/mouvements_stock/%2").arg(m_boutique, id), champs);
}

void TestMouvementsStock::ouvrir(const QString& articleId)
{
    // The article's name is passed in directly, so these tests need no article document.
    m_ecran = std::make_unique<MouvementsStockScreen>(*m_conteneur, articleId, QStringLiteral("Savon"));
    m_ecran->resize(1366, 768);
    m_ecran->show();
}

// Each row as "arrow label | detail | date", in the order shown.
QStringList TestMouvementsStock::lignes()
{
    QStringList textes;
    for (QWidget* l : m_ecran->findChildren<QWidget*>(QStringLiteral("ligneMouvement"))) {
        // Rows hidden by the search don't count, so callers compare what a user would see. A
        // visible row must carry the four labels read below.
        if (!l->isVisible())
            continue;
        const auto texte = [l](const char* nom) {
            return l->findChild<QLabel*>(QString::fromLatin1(nom))->text();
        };
        // An undated row ends with " | " and nothing after it, as m3 does in
        // listeTrieeRechercheEtAuteurs().
        textes << texte("flecheMouvement") + QLatin1Char(' ') + texte("libelleMouvement") +
                      QStringLiteral(" | ") + texte("detailMouvement") + QStringLiteral(" | ") +
                      texte("dateMouvement");
    }
    return textes;
}

// For "casse" the reason picks the label: "peremption" and "autre" have their own, while no reason
// or a free one such as "chute" gives "Sortie (casse)". An unknown type is shown as its raw text.
void TestMouvementsStock::libelles_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<std::optional<QString>>("motif");
    QTest::addColumn<QString>("libelle");
    QTest::addColumn<QRgb>("couleur");
    QTest::addColumn<bool>("entrant");
    const std::optional<QString> aucun;
    // Colour and direction are separate: transfers and adjustments are blue and not incoming,
    // while the unknown "entree_don" is blue and incoming.
    const QRgb vert = 0xFF16A34A, rouge = 0xFFDC2626, bleu = 0xFF1E3A8A;
    QTest::newRow("réception") << "entree_reception" << aucun << "Entrée (réception)" << vert << true;
    QTest::newRow("entrée rapide") << "entree_rapide" << aucun << "Entrée rapide" << vert << true;
    QTest::newRow("annulation") << "annulation_vente" << aucun << "Annulation de vente" << vert << true;
    QTest::newRow("vente") << "sortie_vente" << aucun << "Sortie (vente)" << rouge << false;
    QTest::newRow("péremption") << "casse" << std::optional<QString>(QStringLiteral("peremption"))
                                << "Sortie (péremption)" << rouge << false;
    QTest::newRow("autre motif") << "casse" << std::optional<QString>(QStringLiteral("autre"))
                                 << "Sortie (autre motif)" << rouge << false;
    QTest::newRow("casse sans motif") << "casse" << aucun << "Sortie (casse)" << rouge << false;
    QTest::newRow("casse motif libre")
        << "casse" << std::optional<QString>(QStringLiteral("chute")) << "Sortie (casse)" << rouge << false;
    QTest::newRow("transfert intra") << "transfert_intra" << aucun << "Transfert intra-boutique" << bleu
                                     << false;
    QTest::newRow("transfert inter") << "transfert_inter" << aucun << "Transfert inter-boutiques" << bleu
                                     << false;
    QTest::newRow("ajustement") << "ajustement" << aucun << "Ajustement (inventaire)" << bleu << false;
    QTest::newRow("inconnu entrant") << "entree_don" << aucun << "entree_don" << bleu << true;
    QTest::newRow("inconnu sortant") << "perte" << aucun << "perte" << bleu << false;
}

void TestMouvementsStock::libelles()
{
    QFETCH(QString, type);
    QFETCH(std::optional<QString>, motif);
    QFETCH(QString, libelle);
    QFETCH(QRgb, couleur);
    QFETCH(bool, entrant);
    // Only the label takes the reason; colour and direction are worked out from the type alone.
    QCOMPARE(libelleTypeMouvement(type, motif), libelle);
    QCOMPARE(couleurTypeMouvement(type), couleur);
    QCOMPARE(mouvementEntrant(type), entrant);
}

void TestMouvementsStock::lectureDuDocument()
{
    // An empty document must still read: the type is empty, the quantity is the integer 0, and
    // date, employee and reason stay unset.
    const AppMouvementStock vide = AppMouvementStock::depuisFirestore(QStringLiteral("m0"), Carte());
    QCOMPARE(vide.type, QString());
    QVERIFY(vide.qte.estEntier() && vide.qte == Nombre(0));
    QVERIFY(!vide.horodatage && !vide.employeId && !vide.motif);
    const AppMouvementStock m = AppMouvementStock::depuisFirestore(
        QStringLiteral("m1"), Carte{{QStringLiteral("type"), QStringLiteral("casse")},
                                    {QStringLiteral("qte"), 2.5},
                                    {QStringLiteral("horodatage"), le(3, 2, 2025)},
                                    {QStringLiteral("motif"), QStringLiteral("peremption")},
                                    {QStringLiteral("num_lot"), QStringLiteral("L1")}});
    // A fractional quantity is kept as it is, not rounded to a whole number.
    QCOMPARE(m.qte, Nombre(2.5));
    QCOMPARE(m.horodatage->date(), QDate(2025, 2, 3));
    QCOMPARE(m.motif, std::optional<QString>(QStringLiteral("peremption")));
}

// Most recent first, the undated last; authors by the employees' ids; the search reads the label without
// reason, the author and the date; a movement written while the screen is open takes its place.
void TestMouvementsStock::listeTrieeRechercheEtAuteurs()
{
    // Gives "e1" a name to resolve. The id "inconnu" on m2 matches no employee and shows as
    // "Propriétaire", while m3 has no employe_id and shows as "Inconnu".
    m_env->ecrireSurServeur(
        QStringLiteral("boutiques/%1/employes/e1").arg(m_boutique),
        Carte{{QStringLiteral("nom"), QStringLiteral("Awa")}, {QStringLiteral("uid"), QStringLiteral("e1")}});
    mouvement(QStringLiteral("m1"), Carte{{QStringLiteral("type"), QStringLiteral("entree_rapide")},
                                          {QStringLiteral("qte"), 3},
                                          {QStringLiteral("horodatage"), le(1, 3, 2025)},
                                          {QStringLiteral("employe_id"), QStringLiteral("e1")}});
    mouvement(QStringLiteral("m2"), Carte{{QStringLiteral("type"), QStringLiteral("casse")},
                                          {QStringLiteral("qte"), 2.5},
                                          {QStringLiteral("motif"), QStringLiteral("peremption")},
                                          {QStringLiteral("horodatage"), le(5, 3, 2025)},
                                          {QStringLiteral("employe_id"), QStringLiteral("inconnu")}});
    mouvement(QStringLiteral("m3"),
              Carte{{QStringLiteral("type"), QStringLiteral("entree_don")}, {QStringLiteral("qte"), 1}});
    // Belongs to another article, so it must stay out of the list opened for "a1": three rows are
    // expected from four documents.
    mouvement(QStringLiteral("autre"), Carte{{QStringLiteral("type"), QStringLiteral("sortie_vente")},
                                             {QStringLiteral("article_id"), QStringLiteral("a2")}});
    ouvrir();
    // 5 March comes before 1 March, and m3 without a date closes the list. The arrow points down
    // for incoming movements and up for the others.
    const QStringList attendues{
        QStringLiteral("↑ Sortie (péremption) | Qté : 2.5 • Par : Propriétaire | 05/03/2025"),
        QStringLiteral("↓ Entrée rapide | Qté : 3 • Par : Awa | 01/03/2025"),
        QStringLiteral("↓ entree_don | Qté : 1 • Par : Inconnu | "),
    };
    QTRY_COMPARE(lignes(), attendues);
    capturerEcran(m_ecran.get(), QStringLiteral("mouvements_stock"));

    mouvement(QStringLiteral("m4"), Carte{{QStringLiteral("type"), QStringLiteral("sortie_vente")},
                                          {QStringLiteral("qte"), 1},
                                          {QStringLiteral("horodatage"), le(3, 3, 2025)}});
    // The fourth row is waited for first: until it arrives, index 1 still holds the row of 1
    // March. Dated 3 March, m4 then falls between the two dated rows.
    QTRY_COMPARE(lignes().size(), 4);
    QCOMPARE(lignes().at(1), QStringLiteral("↑ Sortie (vente) | Qté : 1 • Par : Inconnu | 03/03/2025"));

    auto* recherche = m_ecran->findChild<QLineEdit*>(QStringLiteral("recherche"));
    QCOMPARE(recherche->placeholderText(), QStringLiteral("Rechercher un mouvement..."));
    // Finds m2 although its row reads "Sortie (péremption)", because the searched label is "Sortie
    // (casse)".
    saisirTexte(recherche, QStringLiteral("casse"));
    QTRY_COMPARE(lignes(), QStringList{attendues.first()});
    recherche->clear();
    // The reverse case: the word is on screen but not in the searched text, so no row is left.
    saisirTexte(recherche, QStringLiteral("péremption"));
    QTRY_VERIFY(lignes().isEmpty());
    recherche->clear();
    // One query spans two columns: "awa" matches the author whatever the case, and "01/03" the
    // start of 01/03/2025.
    saisirTexte(recherche, QStringLiteral("awa 01/03"));
    QTRY_COMPARE(lignes(), QStringList{attendues.at(1)});
}

void TestMouvementsStock::listesVides_data()
{
    QTest::addColumn<bool>("enLigne");
    QTest::addColumn<bool>("historique");
    QTest::addColumn<QString>("texte");
    QTest::newRow("en ligne") << true << false << "Aucun mouvement enregistré.";
    QTest::newRow("hors ligne")
        << false << false
        << "Historique non disponible hors ligne tant que cet article n'a pas été consulté en ligne.";
    QTest::newRow("phase d'historique") << true << true << "Chargement de l'historique en cours...";
}

void TestMouvementsStock::listesVides()
{
    QFETCH(bool, enLigne);
    QFETCH(bool, historique);
    QFETCH(QString, texte);
    // Written before the screen opens, so the first empty state already sees the history phase.
    if (historique)
        m_conteneur->ecrire(coldStartStateProvider, ColdStartState{ColdStartPhase::phase3});
    ouvrir();
    QTRY_VERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("aucunMouvement")));
    // The connection is cut only after "a1" has loaded online. The screen is then reopened on an
    // article that was never read, which is the case the offline text describes.
    if (!enLigne) {
        m_ecran.reset();
        m_env->definirEnLigne(*m_conteneur, false);
        ouvrir(QStringLiteral("jamais-lu"));
    }
    // The label may not exist yet when polling starts. The empty string stands in for it, so the
    // comparison is tried again instead of reading through a null pointer.
    QTRY_COMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("aucunMouvement"))
                     ? m_ecran->findChild<QLabel*>(QStringLiteral("aucunMouvement"))->text()
                     : QString(),
                 texte);
}

void TestMouvementsStock::accesRestreint()
{
    // A movement does exist, so the empty list at the end comes from the permission and not from a
    // lack of data.
    mouvement(QStringLiteral("m1"), Carte{{QStringLiteral("type"), QStringLiteral("entree_rapide")}});
    BaseDocuments& d = m_env->kit().documents();
    // The user document from init() must go, so that the account counts through its employee
    // document, where voir_mouvements_stock is false.
    attendre(d.supprimer(d.document(QStringLiteral("utilisateurs/") + m_env->uid())));
    attendre(d.definir(
        d.document(QStringLiteral("boutiques/%1/employes/%2").arg(m_boutique, m_env->uid())),
        Carte{{QStringLiteral("uid"), m_env->uid()},
              {QStringLiteral("permissions"),
               Carte{{QStringLiteral("stock"), Carte{{QStringLiteral("voir_mouvements_stock"), false}}}}}}));
    ouvrir();
    QTRY_VERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint")));
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("accesRestreint"))->text(),
             QStringLiteral("— Accès restreint —"));
    QVERIFY(lignes().isEmpty());
}

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is declared in
// this .cpp and not in a header.
QTEST_MAIN(TestMouvementsStock)
#include "test_mouvements_stock.moc"
