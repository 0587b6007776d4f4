/*
 * Checks the configuration document config/parcours_dealer from its stored form to the card that
 * displays its welcome video. The record is tested alone on well-formed and malformed values; the
 * repository is then run on an embedded backend to see what it writes, what it refuses itself and
 * what the access rules refuse. The last test places the card in a window and changes the document
 * underneath it, so that visibility follows live updates. Each backend test builds its own
 * environment, so no stored data passes from one to another.
 */
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/models/video_preselectionne.h"
#include "app/core/repositories/recrutement/parcours_dealer_repository.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/recrutement/carte_video_bienvenue.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/liens.h"
#include "platform/ui/barre_message.h"
#include "platform/values/erreur.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/platform/attente_erreur.h"

namespace
{
const QString chemin = QStringLiteral("config/parcours_dealer");
// Eleven characters long. The rows with an invalid identifier use the same one without its last
// character.
const QString idValide = QStringLiteral("dQw4w9WgXcQ");

// The "cloud:" prefix tells a refusal by the backend from one raised as a plain Erreur with its
// own message. An empty result means that nothing was thrown.
QString messageErreur(const ErreurCapturee& e)
{
    try {
        relancer(e);
    } catch (const ErreurCloud& erreur) {
        return QStringLiteral("cloud:") + erreur.code();
    } catch (const Erreur& erreur) {
        return erreur.message();
    }
    return {};
}
} // namespace

// The recruitment path document: its video record, its repository and rules on the real backend, and
// the welcome-video card.
class TestParcoursDealer final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void video_data();
    void video();
    void ecrituresFusionnees();
    void refusDesVideos_data();
    void refusDesVideos();
    void reglesDuDocument();
    void carte();
};

void TestParcoursDealer::video_data()
{
    QTest::addColumn<Valeur>("donnee");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<bool>("actif");
    QTest::addColumn<bool>("affichable");
    // Anything that is not a map, an absent value included, reads as an empty inactive record and
    // not as an error.
    QTest::newRow("pas une table") << Valeur(QStringLiteral("x")) << ""
                                   << "" << false << false;
    QTest::newRow("absente") << Valeur() << ""
                             << "" << false << false;
    // Reading trims the identifier but leaves the text as stored; it is the repository that trims
    // the text, when writing.
    QTest::newRow("active valide") << Valeur(Carte{{"video_id", " dQw4w9WgXcQ "},
                                                   {"texte", " Bienvenue "},
                                                   {"actif", true}})
                                   << idValide << " Bienvenue " << true << true;
    // Only a real boolean activates the video: the text "true" counts as false.
    QTest::newRow("actif en texte") << Valeur(Carte{{"video_id", idValide}, {"actif", "true"}}) << idValide
                                    << "" << false << false;
    // The next two rows keep "actif" true while the card may not be shown, because the identifier
    // is too short or unreadable. Each field is read on its own, so a bad one does not reset the
    // others.
    QTest::newRow("id de 10 caractères")
        << Valeur(Carte{{"video_id", "dQw4w9WgXc"}, {"actif", true}}) << "dQw4w9WgXc"
        << "" << true << false;
    QTest::newRow("champs d'autres types")
        << Valeur(Carte{{"video_id", 12}, {"texte", false}, {"actif", true}}) << ""
        << "" << true << false;
}

void TestParcoursDealer::video()
{
    QFETCH(Valeur, donnee);
    QFETCH(QString, id);
    QFETCH(QString, texte);
    QFETCH(bool, actif);
    QFETCH(bool, affichable);
    const VideoPreselectionne v = VideoPreselectionne::depuisDonnee(donnee);
    QCOMPARE(v.videoId, id);
    QCOMPARE(v.texte, texte);
    QCOMPARE(v.actif, actif);
    QCOMPARE(v.affichable(), affichable);
}

// Each write merges its own field: the message and the two videos leave each other and other fields alone.
void TestParcoursDealer::ecrituresFusionnees()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    // A field the repository does not write here, seeded to prove that the three writes below
    // merge into the document instead of replacing it.
    s.semer(chemin, Carte{{"duree_minutes", 45}});
    ParcoursDealerRepository depot(s.kit().documents());
    // The document exists but has no message yet, which is reported as no value and not as an
    // empty text.
    QCOMPARE(attendre(depot.ecouterMessageAccueilPreselectionne().premier()), std::nullopt);

    attendre(depot.definirMessageAccueilPreselectionne(QStringLiteral("Bonjour")));
    attendre(depot.definirVideoDealer(true, QStringLiteral("  Pour les dealers  "),
                                      QStringLiteral(" dQw4w9WgXcQ ")));
    // An inactive video is accepted without an identifier; the same call with true would be
    // refused, as refusDesVideos shows.
    attendre(depot.definirVideoPreselectionne(false, QStringLiteral("x"), QString()));

    const Carte stocke = *s.lireStocke(chemin);
    QCOMPARE(stocke.valeur("duree_minutes"), Valeur(45));
    QCOMPARE(stocke.valeur("message_accueil_preselectionne"), Valeur("Bonjour"));
    const Carte dealer = stocke.valeur("video_dealer").carte();
    // Both texts were passed with surrounding spaces and are stored trimmed. Besides the caller's
    // three values, the record carries appareil_id and the time of the change.
    QCOMPARE(dealer.valeur("video_id"), Valeur(idValide));
    QCOMPARE(dealer.valeur("texte"), Valeur("Pour les dealers"));
    QCOMPARE(dealer.valeur("actif"), Valeur(true));
    QCOMPARE(dealer.valeur("appareil_id"), Valeur("7d3e9a10-2222-4333-8444-555566667777"));
    QVERIFY(dealer.valeur("modif_timestamp").estHorodatage());
    const Carte preselection = stocke.valeur("video_preselectionne").carte();
    QCOMPARE(preselection.valeur("video_id"), Valeur(""));
    QCOMPARE(preselection.valeur("actif"), Valeur(false));

    QCOMPARE(attendre(depot.ecouterMessageAccueilPreselectionne().premier()),
             std::optional<QString>("Bonjour"));
    const VideoPreselectionne lue = attendre(depot.ecouterVideoDealer().premier());
    QVERIFY(lue.affichable());
    QCOMPARE(lue.texte, QStringLiteral("Pour les dealers"));
    QVERIFY(!attendre(depot.ecouterVideoPreselectionne().premier()).actif);
}

void TestParcoursDealer::refusDesVideos_data()
{
    QTest::addColumn<bool>("actif");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("message");
    // The format is checked even for an inactive video, so "abc" is refused although it would not
    // be shown. In the second row the spaces trim to nothing, which only an active video forbids.
    QTest::newRow("id invalide") << false << "abc"
                                 << "Identifiant YouTube invalide.";
    QTest::newRow("active sans id") << true << "   "
                                    << "Une vidéo active doit avoir un identifiant.";
}

void TestParcoursDealer::refusDesVideos()
{
    QFETCH(bool, actif);
    QFETCH(QString, id);
    QFETCH(QString, message);
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    ParcoursDealerRepository depot(s.kit().documents());
    // The expected messages have no "cloud:" prefix, so the refusal is not an access error from
    // the backend. The document was not seeded here, so its absence below proves that nothing was
    // written.
    QCOMPARE(
        messageErreur(QCoro::waitFor(erreurDe(depot.definirVideoDealer(actif, QStringLiteral("t"), id)))),
        message);
    QCOMPARE(s.lireStocke(chemin), std::nullopt);
}

// Every signed-in user reads the document; only operators write it, and only its own fields.
void TestParcoursDealer::reglesDuDocument()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    s.semer(chemin, Carte{{"message_accueil_preselectionne", "Salut"}});
    // An account without any role: it may read the message, and its write is stopped by the access
    // rules.
    s.connecterNouveauCompte();
    ParcoursDealerRepository depot(s.kit().documents());
    QCOMPARE(attendre(depot.ecouterMessageAccueilPreselectionne().premier()),
             std::optional<QString>("Salut"));
    QCOMPARE(messageErreur(QCoro::waitFor(erreurDe(depot.definirMessageAccueilPreselectionne("Pirate")))),
             QStringLiteral("cloud:permission-denied"));

    s.connecterNouveauCompte(Carte{{"admin_delegue", true}});
    BaseDocuments& documents = s.kit().documents();
    // Goes through the document base directly, as the repository's own methods write fixed fields
    // only. The unknown field gets the merge refused even though the account is an operator.
    const ErreurCapturee autreChamp = QCoro::waitFor(erreurDe(
        documents.fusionner(documents.document(chemin), Carte{{"seuil_reussite", 50}, {"pirate", true}})));
    QCOMPARE(messageErreur(autreChamp), QStringLiteral("cloud:permission-denied"));
    // The same account then succeeds on an expected field, which shows that the refusal above came
    // from the content and not from the role.
    attendre(depot.definirMessageAccueilPreselectionne(QStringLiteral("Bienvenue")));
    QCOMPARE(s.lireStocke(chemin)->valeur("message_accueil_preselectionne"), Valeur("Bienvenue"));
}

// Hidden until a value arrives and unless it can be shown; closed at first; the button opens the
// watch page, and a refused opening says so.
void TestParcoursDealer::carte()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    s.connecterNouveauCompte();
    auto c = env.nouveauConteneur();
    QWidget fenetre;
    fenetre.resize(1366, 768);
    // The card is told which stream to follow through a function on the repository, here the
    // dealer video. The window owns the card, and it is declared after the container, so both are
    // destroyed before the container the card was built on.
    auto* carte = new CarteVideoBienvenue(
        *c, [](ParcoursDealerRepository& d) { return d.ecouterVideoDealer(); }, &fenetre);
    auto* colonne = new QVBoxLayout(&fenetre);
    colonne->addWidget(carte);
    colonne->addStretch(1);
    fenetre.show();
    QVERIFY(!carte->isVisible());
    // Showing that something does not appear takes a fixed wait: a polled check would pass at
    // once, before any value had arrived. The same holds after the ten-character identifier below.
    QTest::qWait(200);
    QVERIFY(!carte->isVisible());

    s.semer(chemin, Carte{{"video_dealer", Carte{{"video_id", "dQw4w9WgXc"}, {"actif", true}}}});
    QTest::qWait(200);
    QVERIFY(!carte->isVisible());
    // A complete identifier makes the card visible even though the text is only spaces; once
    // opened, it hides the text label instead of leaving a blank line.
    s.semer(chemin, Carte{{"video_dealer", Carte{{"video_id", idValide}, {"texte", "  "}, {"actif", true}}}});
    QTRY_VERIFY(carte->isVisible());
    auto* regarder = carte->findChild<PrimaryButton*>(QStringLiteral("regarderVideo"));
    QVERIFY(!regarder->isVisible());
    QTest::mouseClick(carte->findChild<QToolButton*>(QStringLiteral("ouvrirVideoBienvenue")), Qt::LeftButton);
    // Visibility alone is not enough: mouseClick aims at the centre of the widget, so the button
    // must also have been given its size by the layout.
    QTRY_VERIFY(regarder->isVisible() && regarder->width() > 0);
    QVERIFY(!carte->findChild<QLabel*>(QStringLiteral("texteVideoBienvenue"))->isVisible());

    QList<QUrl> ouverts;
    bool accepte = true;
    // Replaces the function that opens links, so no browser starts and the address can be
    // examined. Its return value tells the card whether opening worked; it reads "accepte" by
    // reference, so changing the variable later makes the next click fail.
    definirOuvreurLiens([&](const QUrl& u) {
        ouverts.append(u);
        return accepte;
    });
    QTest::mouseClick(regarder, Qt::LeftButton);
    QCOMPARE(ouverts.size(), 1);
    QCOMPARE(ouverts.front().query(), QStringLiteral("v=") + idValide);
    QCOMPARE(ouverts.front().path(), QStringLiteral("/watch"));
    auto* barre = fenetre.findChild<BarreMessage*>();
    // The message bar may not exist at all before the first message, so both a missing and a
    // hidden one count as no message.
    QVERIFY(!barre || !barre->isVisible());
    accepte = false;
    QTest::mouseClick(regarder, Qt::LeftButton);
    barre = fenetre.findChild<BarreMessage*>();
    QVERIFY(barre && barre->isVisible());
    QCOMPARE(barre->texte(), QStringLiteral("Impossible d'ouvrir la vidéo."));
    // The replacement captures local variables by reference, so it must be removed before this
    // function returns.
    definirOuvreurLiens({});

    // The identifier and the text are both fine here, so only "actif" can hide the card, and it
    // does so without the page being reopened.
    s.semer(chemin,
            Carte{{"video_dealer", Carte{{"video_id", idValide}, {"texte", "Regardez"}, {"actif", false}}}});
    QTRY_VERIFY(!carte->isVisible());
}

QTEST_MAIN(TestParcoursDealer)
#include "test_parcours_dealer.moc"
