/*
 * Checks the functions that validate a YouTube video id, build a watch address from it and extract
 * it from what a user typed. Two of the tests are driven by tables: Qt Test runs the _data
 * function first, then calls the test of the same name once per row, and the row's columns are
 * fetched by name and type. Error messages are compared in full, so a change of wording in the
 * parser must be repeated here.
 */
#include <QTest>

#include "app/core/utils/texte/youtube_utils.h"

using namespace Qt::StringLiterals;

namespace
{

// In the table below this goes with addresses refused for their form: a port, a user name or the
// ftp scheme, even when the host is YouTube.
const QString erreurE1 =
    u"Adresse YouTube non reconnue. Collez un lien YouTube complet (youtube.com ou youtu.be) "
    u"ou l'identifiant de la vidéo (11 caractères)."_s;
const QString erreurE2 = u"Seules les adresses YouTube sont acceptées (youtube.com ou youtu.be)."_s;
// Goes with a YouTube host whose path or query yields no valid id.
const QString erreurId = u"Identifiant de vidéo introuvable ou incorrect (il doit contenir 11 caractères)."_s;

} // namespace

class TestYoutubeUtils final : public QObject
{
    Q_OBJECT

private slots:
    void identifiantValide_data();
    void identifiantValide();
    void urlPourOuverture();
    void analyserSaisie_data();
    void analyserSaisie();
};

void TestYoutubeUtils::identifiantValide_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<bool>("valide");
    QTest::newRow("11 caracteres") << u"dQw4w9WgXcQ"_s << true;
    // Hyphen and underscore count as id characters; this text also has 11 of them.
    QTest::newRow("tiret et souligne") << u"a-b_c-d_e-f"_s << true;
    QTest::newRow("10 caracteres") << u"dQw4w9WgXc"_s << false;
    QTest::newRow("12 caracteres") << u"dQw4w9WgXcQQ"_s << false;
    // Still 11 characters long, so a check of the length alone would let it through.
    QTest::newRow("lettre accentuee") << u"dQw4w9WgXcé"_s << false;
    // The validator does not trim. Blanks around an id are accepted only by analyserSaisieYoutube,
    // as the row "identifiant nu" shows.
    QTest::newRow("blanc final") << u"dQw4w9WgXcQ "_s << false;
}

void TestYoutubeUtils::identifiantValide()
{
    QFETCH(QString, texte);
    QFETCH(bool, valide);
    QCOMPARE(estIdYoutubeValide(texte), valide);
}

void TestYoutubeUtils::urlPourOuverture()
{
    QCOMPARE(urlYoutubePourOuverture(u"dQw4w9WgXcQ"_s), u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_s);
    // Five characters are no id, so no address is built at all.
    QCOMPARE(urlYoutubePourOuverture(u"court"_s), std::nullopt);
}

void TestYoutubeUtils::analyserSaisie_data()
{
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<QString>("identifiant");
    // Each row fills either identifiant or erreur and leaves the other empty; analyserSaisie
    // relies on this to tell success from failure.
    QTest::addColumn<QString>("erreur");
    const QString id = u"dQw4w9WgXcQ"_s;
    QTest::newRow("vide") << u"   "_s << QString() << u"Saisissez une adresse YouTube."_s;
    QTest::newRow("identifiant nu") << u" dQw4w9WgXcQ "_s << id << QString();
    QTest::newRow("watch sans schema") << u"www.youtube.com/watch?v=dQw4w9WgXcQ"_s << id << QString();
    QTest::newRow("watch http, autres cles")
        << u"http://youtube.com/watch?feature=x&v=dQw4w9WgXcQ&t=3"_s << id << QString();
    QTest::newRow("hote en majuscules") << u"https://M.YouTube.com/watch?v=dQw4w9WgXcQ"_s << id << QString();
    QTest::newRow("lien court") << u"https://youtu.be/dQw4w9WgXcQ?si=abc"_s << id << QString();
    QTest::newRow("shorts") << u"https://www.youtube.com/shorts/dQw4w9WgXcQ"_s << id << QString();
    QTest::newRow("embed sans cookie")
        << u"https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ"_s << id << QString();
    QTest::newRow("avec port") << u"https://www.youtube.com:8080/watch?v=dQw4w9WgXcQ"_s << QString()
                               << erreurE1;
    // Without a scheme, the text before the colon could itself be taken for one; the answer must
    // stay the same as in the row above.
    QTest::newRow("avec port sans schema")
        << u"youtube.com:443/watch?v=dQw4w9WgXcQ"_s << QString() << erreurE1;
    QTest::newRow("avec utilisateur")
        << u"https://moi@www.youtube.com/watch?v=dQw4w9WgXcQ"_s << QString() << erreurE1;
    QTest::newRow("autre schema") << u"ftp://www.youtube.com/watch?v=dQw4w9WgXcQ"_s << QString() << erreurE1;
    QTest::newRow("autre site") << u"https://vimeo.com/watch?v=dQw4w9WgXcQ"_s << QString() << erreurE2;
    QTest::newRow("page de chaine") << u"https://www.youtube.com/channel/UC1234567890"_s << QString()
                                    << erreurId;
    // The path is case sensitive, while the host is not: "M.YouTube.com" is accepted above.
    QTest::newRow("Watch avec majuscule")
        << u"https://www.youtube.com/Watch?v=dQw4w9WgXcQ"_s << QString() << erreurId;
    QTest::newRow("watch sans v") << u"https://www.youtube.com/watch?list=abc"_s << QString() << erreurId;
    QTest::newRow("shorts de 10 caracteres")
        << u"https://www.youtube.com/shorts/dQw4w9WgXc"_s << QString() << erreurId;
    QTest::newRow("embed de 10 caracteres")
        << u"https://www.youtube.com/embed/dQw4w9WgXc"_s << QString() << erreurId;
    QTest::newRow("lien court sans segment") << u"https://youtu.be/"_s << QString() << erreurId;
}

void TestYoutubeUtils::analyserSaisie()
{
    QFETCH(QString, saisie);
    QFETCH(QString, identifiant);
    QFETCH(QString, erreur);
    const ResultatYoutube resultat = analyserSaisieYoutube(saisie);
    // The table has no success column: a row with an id is a success, a row without one a failure.
    QCOMPARE(resultat.estSucces(), !identifiant.isEmpty());
    // An absent value becomes an empty string, which equals the empty column of the row, so this
    // does not tell absent from empty.
    QCOMPARE(resultat.identifiant().value_or(QString()), identifiant);
    QCOMPARE(resultat.erreur().value_or(QString()), erreur);
}

// No widget is created, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestYoutubeUtils)
#include "test_youtube_utils.moc"
