/*
 * Checks the inventory report and the financial report at two levels. Every slot but fichiers()
 * has the service build a DocumentPdf, lays it out and compares the placed texts, colours and
 * positions without reading any PDF bytes. fichiers() calls the two generation methods that return
 * finished files and reads text and font names back from the bytes. The helpers fix the dates,
 * shop name and currency, so each slot sets just the fields whose effect it checks. Texts are
 * mostly compared as consecutive runs in layout order, so a text added, dropped or moved inside a
 * checked run makes its slot fail.
 */
#include <QTest>

#include "app/core/services/documents/pdf_generation_service.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/models/money/app_analyses_financieres.h"
#include "app/data/models/money/app_kpis_financiers.h"
#include "app/data/models/money/app_objectif.h"
#include "app/data/models/reference/app_devise.h"
#include "app/data/models/stock/app_inventaire.h"
#include "outils_pdf_essai.h"
#include "platform/pdf/document_pdf.h"
#include "platform/values/valeur.h"
#include "tests/platform/attente_erreur.h"

namespace
{

using Service = PdfGenerationService;

// Builds one inventory line. The gap is derived only when a count is given: 5 expected and 8
// counted give +3. Without a count, ecart keeps its default and the report prints a dash. valeur
// is stored as given, not computed from the gap, so a test can pair any count with any value or
// with none.
AppLigneInventaire ligne(const QString& nom,
                         Nombre theorique,
                         std::optional<Nombre> comptee = std::nullopt,
                         std::optional<Nombre> valeur = std::nullopt)
{
    AppLigneInventaire l;
    l.nomArticle = nom;
    l.quantiteTheorique = theorique;
    l.quantiteComptee = comptee;
    if (comptee)
        l.ecart = *comptee - theorique;
    l.ecartValoriseEnc = valeur;
    return l;
}

// The creation date is fixed because the expected texts spell it out as "05/03/2024 07:04";
// changing it here breaks inventaireLignes() and inventaireFiltres(). The single-digit day, month,
// hour and minute also show that each is padded to two digits.
AppInventaire inventaire(const QString& type, std::optional<Carte> filtre = std::nullopt)
{
    AppInventaire i;
    i.type = type;
    i.filtre = std::move(filtre);
    i.dateCreation = QDateTime(QDate(2024, 3, 5), QTime(7, 4));
    return i;
}

// Waits for the service's task, then lays the document out. The user name given here is the one
// expected after "Par : " in inventaireLignes().
QList<PageMiseEnPage> pagesInventaire(const AppInventaire& i, const AppInfosFacturation& infos = {})
{
    return attendre(Service::_construireRapportInventaire(infos, i, "Awa Ndiaye", "Boutique Awa"))
        .miseEnPage();
}

// Holds the report arguments that the tests vary. A default instance describes a period with no
// data, and a test fills in only the members it needs; the dates, currency, shop name and report
// title are fixed in construireFinancier().
struct Financier {
    QList<AppAnalyseEmploye> employes;
    AppBreakingPoint point;
    QList<AppPointEvolution> evolution;
    AppKpisFinanciers kpis;
    Service::ObjectifsSuivis objectifs;
    QList<AppRepartitionCategorie> categories;
    QList<AppRepartitionModePaiement> modes;
    QList<AppTopArticle> topMarge;
    QList<AppTopArticle> topVolume;
};

// Maps the members of Financier onto the service's long positional argument list. Several
// neighbours are similar lists, such as topMarge and topVolume, so the order here decides which
// section each one ends up in. The period runs from 1 to 31 March 2024, as the expected period
// line says.
QCoro::Task<DocumentPdf> construireFinancier(const Financier& f, const AppInfosFacturation& infos = {})
{
    return Service::_construireRapportFinancier(
        f.employes, f.point, QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
        QDateTime(QDate(2024, 3, 31), QTime(0, 0)), deviseFcfa(), f.evolution, infos, f.kpis, "Boutique Awa",
        f.objectifs, "Rapport mensuel", f.categories, f.modes, f.topMarge, f.topVolume);
}

QList<PageMiseEnPage> pagesFinancier(const Financier& f)
{
    return attendre(construireFinancier(f)).miseEnPage();
}

// The texts between two section titles.
QStringList section(const QStringList& mots, const QString& titre, const QString& suivant = {})
{
    const qsizetype debut = mots.indexOf(titre);
    const qsizetype fin = suivant.isEmpty() ? mots.size() : mots.indexOf(suivant);
    return debut < 0 ? QStringList() : mots.mid(debut + 1, fin - debut - 1);
}

} // namespace

// Qt Test runs the private slots as test functions, in the order of declaration. A slot whose name
// ends in _data is not a test itself: it runs before the slot of the same name and fills the table
// of rows that this slot is then called with, once per row. Both names must therefore be changed
// together.
class TestPdfRapports final : public QObject
{
    Q_OBJECT

private slots:
    void inventaireLignes();
    void inventaireFiltres_data();
    void inventaireFiltres();
    void inventaireTotal_data();
    void inventaireTotal();
    void inventaireSurPlusieursPages();
    void financierResume();
    void financierSeuil_data();
    void financierSeuil();
    void financierSectionsEtObjectifs();
    void fichiers();
};

void TestPdfRapports::inventaireLignes()
{
    AppInventaire i = inventaire("complet");
    // The five lines cover the combinations the table tells apart: not counted, a surplus, a
    // shortage, a fractional gap worth zero, and a count that matches without any value. Zero and
    // absent must stay distinct: Sucre has the value 0 and prints "0.00", whereas Pain has no
    // value and prints a dash.
    i.lignes = {ligne("Riz", Nombre(10)), ligne("Huile", Nombre(5), Nombre(8), Nombre(7.5)),
                ligne("Sel", Nombre(4), Nombre(2), Nombre(-12.5)),
                ligne("Sucre", Nombre(1.5), Nombre(3), Nombre(0)), ligne("Pain", Nombre(2), Nombre(2))};
    const QList<PageMiseEnPage> pages = pagesInventaire(i);
    const QStringList m = motsPdf(pages);
    // 30 texts are six rows of five cells, the header included. Positive gaps carry a plus sign, a
    // gap of zero carries none, and quantities drop needless decimals while values keep two.
    QCOMPARE(m.mid(m.indexOf("Article"), 30),
             (QStringList{"Article", "Théorique", "Compté", "Écart", "Valorisation", //
                          "Riz",     "10",        "—",      "—",     "—",            //
                          "Huile",   "5",         "8",      "+3",    "7.50",         //
                          "Sel",     "4",         "2",      "-2",    "-12.50",       //
                          "Sucre",   "1.5",       "3",      "+1.5",  "0.00",         //
                          "Pain",    "2",         "2",      "0",     "—"}));
    QCOMPARE(fondSousTexte(pages, "RAPPORT D'INVENTAIRE"), std::optional<QColor>(QColor("#1E3A8A")));
    QCOMPARE(fondSousTexte(pages, "Article"), std::optional<QColor>(QColor("#1E3A8A")));
    QCOMPARE(textePdfTrouve(pages, "Article")->style.couleur, QColor(Qt::white));
    // The three texts must follow each other directly, so a filter line slipping in between type
    // and creation date would fail here as well as in the next check.
    QCOMPARE(m.mid(m.indexOf("Type : Complet"), 3),
             (QStringList{"Type : Complet", "Créé le : 05/03/2024 07:04", "Par : Awa Ndiaye"}));
    // Neither a validation date nor a filter was set, and their labels must then be left out
    // altogether rather than printed with an empty value.
    QVERIFY(!m.join(' ').contains("Validé le") && !m.join(' ').contains("Filtre appliqué"));
}

void TestPdfRapports::inventaireFiltres_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("avecFiltre");
    QTest::addColumn<Carte>("filtre");
    // Two consecutive texts joined by "|": the type line and whatever comes right after it. When
    // no filter is expected, the second text is the creation date, which proves that the filter
    // line is absent.
    QTest::addColumn<QString>("ligne");
    QTest::newRow("partiel") << "partiel" << true << Carte{{"emplacement_id", "E1"}, {"categorie_id", "C1"}}
                             << "Type : Partiel|Filtre appliqué : {emplacement_id: E1, categorie_id: C1}";
    QTest::newRow("sporadique") << "sporadique" << true << Carte{{"article_id", "A1"}}
                                << "Type : Sporadique|Filtre appliqué : {article_id: A1}";
    // A filter that is present but empty must behave like no filter at all, not print an empty
    // pair of braces.
    QTest::newRow("partiel sans critère")
        << "partiel" << true << Carte{} << "Type : Partiel|Créé le : 05/03/2024 07:04";
    QTest::newRow("complet") << "complet" << false << Carte{} << "Type : Complet|Créé le : 05/03/2024 07:04";
    // A type the report does not know is printed as it stands, without the capital letter the
    // known types get.
    QTest::newRow("type inconnu") << "tournant" << false << Carte{}
                                  << "Type : tournant|Créé le : 05/03/2024 07:04";
}

void TestPdfRapports::inventaireFiltres()
{
    QFETCH(QString, type);
    QFETCH(bool, avecFiltre);
    QFETCH(Carte, filtre);
    // This local variable hides the ligne() helper inside the function, so inventory lines cannot
    // be built here without qualifying the call.
    QFETCH(QString, ligne);
    // The avecFiltre flag separates a missing filter from an empty one, a difference that the
    // Carte column alone cannot express.
    const QStringList m =
        motsPdf(pagesInventaire(inventaire(type, avecFiltre ? std::optional(filtre) : std::nullopt)));
    const QStringList attendu = ligne.split('|');
    QCOMPARE(m.mid(m.indexOf(attendu.first()), 2), attendu);
}

void TestPdfRapports::inventaireTotal_data()
{
    QTest::addColumn<bool>("avecTotal");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QColor>("fond");
    QTest::newRow("négatif") << true << -12.5 << "Valorisation totale des écarts : -12.50"
                             << QColor("#FEE2E2");
    QTest::newRow("nul") << true << 0.0 << "Valorisation totale des écarts : 0.00" << QColor("#DCFCE7");
    // total is ignored in this row because avecTotal is false: the inventory keeps its total
    // unset, and the report must still print 0.00 on the same background as a zero total.
    QTest::newRow("non validé") << false << 0.0 << "Valorisation totale des écarts : 0.00"
                                << QColor("#DCFCE7");
}

void TestPdfRapports::inventaireTotal()
{
    QFETCH(bool, avecTotal);
    QFETCH(double, total);
    QFETCH(QString, texte);
    QFETCH(QColor, fond);
    AppInventaire i = inventaire("complet");
    // The line is worth -12.50 in every row, even where the expected total is 0.00. The printed
    // total must thus come from the inventory's own total field and not from a sum over the lines.
    i.lignes = {ligne("Sel", Nombre(4), Nombre(2), Nombre(-12.5))};
    // Total and validation date are set together, so one flag drives both the amount and the
    // "Validé le" line compared at the end.
    if (avecTotal) {
        i.totalEcartValoriseEnc = Nombre(total);
        i.dateValidation = QDateTime(QDate(2024, 3, 6), QTime(18, 0));
    }
    const QList<PageMiseEnPage> pages = pagesInventaire(i);
    const TextePlace t = *textePdfTrouve(pages, texte);
    QVERIFY(t.style.gras);
    QCOMPARE(t.style.taille, 12.0);
    QCOMPARE(fondSousTexte(pages, texte), std::optional<QColor>(fond));
    // The sum gives 552.28, so the text has to end to the right of that x position; a left-aligned
    // or centred total would stop short of it.
    QVERIFY(t.rect.right() > 595.28 - 32 - 10 - 1); // at the right margin
    QCOMPARE(motsPdf(pages).contains("Validé le : 06/03/2024 18:00"), avecTotal);
}

void TestPdfRapports::inventaireSurPlusieursPages()
{
    AppInventaire i = inventaire("complet");
    // 150 lines are enough to need at least three pages. They carry no count, so they exercise
    // only the name, the expected quantity and the dashes.
    for (int n = 0; n < 150; ++n)
        i.lignes.append(ligne(QStringLiteral("Article %1").arg(n), Nombre(n)));
    AppInfosFacturation infos;
    infos.conditionsVente = "Conditions";
    const QList<PageMiseEnPage> pages = pagesInventaire(i, infos);
    QVERIFY(pages.size() >= 3);
    // The table header is printed once, on the first page, and is not repeated where the table
    // continues on the next pages.
    QCOMPARE(motsPdf(pages).count("Théorique"), 1);
    QVERIFY(motsPdf({pages.first()}).contains("Théorique"));
    // The sales conditions must come after the whole table, as the very last text of the last
    // page, and not once per page.
    QCOMPARE(motsPdf(pages).last(), QStringLiteral("Conditions"));
}

void TestPdfRapports::financierResume()
{
    Financier f;
    f.kpis.caEnc = Nombre(100000);
    f.kpis.nbVentes = 12;
    QStringList m = motsPdf(pagesFinancier(f));
    QStringList resume = section(m, "Résumé", "Seuil de rentabilité");
    // 22 texts are eleven pairs of label and value. A pair starts at each even index, so index 10
    // is the sixth label, index 20 the eleventh, and the last text is the value belonging to index
    // 20.
    QCOMPARE(resume.size(), 22);
    QCOMPARE(resume.mid(0, 2), (QStringList{"Chiffre d'affaires", "100 000 FCFA"}));
    QCOMPARE(resume.mid(10, 2), (QStringList{"Nombre de ventes", "12"}));
    QCOMPARE(resume.last(), QStringLiteral("0 FCFA"));
    QCOMPARE(resume.at(20), QStringLiteral("Créances en cours"));
    const TextePlace periode =
        *textePdfTrouve(pagesFinancier(f), "Rapport mensuel — du 01/03/2024 au 31/03/2024");
    QVERIFY(periode.style.italique);
    QCOMPARE(periode.style.taille, 10.0);
    const TextePlace titre = *textePdfTrouve(pagesFinancier(f), "Résumé");
    QCOMPARE(titre.style.taille, 13.0);
    QCOMPARE(titre.style.couleur, QColor("#1E3A8A"));

    // With VAT amounts present, three more pairs follow the first 22 texts. The balance is the
    // difference between the two: 1800 - 500 = 1300.
    f.kpis.tvaCollecteeEnc = Nombre(1800);
    f.kpis.tvaReverseeEnc = Nombre(500);
    resume = section(motsPdf(pagesFinancier(f)), "Résumé", "Seuil de rentabilité");
    QCOMPARE(resume.mid(22), (QStringList{"TVA collectée", "1 800 FCFA", "TVA reversée", "500 FCFA",
                                          "TVA à reverser (estimation, sans TVA déductible)", "1 300 FCFA"}));
    // The VAT rows must remain when nothing was collected but something was paid over, and the
    // balance is then shown as negative, 0 - 500 = -500, rather than cut off at zero.
    f.kpis.tvaCollecteeEnc = Nombre(0);
    QCOMPARE(section(motsPdf(pagesFinancier(f)), "Résumé", "Seuil de rentabilité").last(),
             QStringLiteral("-500 FCFA"));
}

void TestPdfRapports::financierSeuil_data()
{
    // cas selects how financierSeuil() fills the break-even data: 0 sets only a message, 1 keeps
    // the defaults, 2 is a threshold that was reached and 3 one still in progress.
    QTest::addColumn<int>("cas");
    QTest::addColumn<QStringList>("attendu");
    QTest::newRow("sans vente") << 0 << QStringList{"Aucune vente sur la période."};
    QTest::newRow("point par défaut")
        << 1 << QStringList{"Charges fixes", "0 FCFA", "Taux de marge",   "0%", "CA nécessaire", "0 FCFA",
                            "CA réalisé",    "0 FCFA", "Progression : 0%"};
    QTest::newRow("atteint") << 2 << QStringList{"Charges fixes",
                                                 "30 000 FCFA",
                                                 "Taux de marge",
                                                 "35%",
                                                 "CA nécessaire",
                                                 "85 714 FCFA",
                                                 "CA réalisé",
                                                 "100 000 FCFA",
                                                 "Seuil de rentabilité déjà atteint sur cette période."};
    QTest::newRow("en cours") << 3 << QStringList{"Charges fixes", "30 000 FCFA",   "Taux de marge",
                                                  "35%",           "CA nécessaire", "85 714 FCFA",
                                                  "CA réalisé",    "50 000 FCFA",   "Progression : 58%"};
}

void TestPdfRapports::financierSeuil()
{
    QFETCH(int, cas);
    QFETCH(QStringList, attendu);
    Financier f;
    // A message replaces the whole block: the expected list holds that one sentence and none of
    // the figures.
    if (cas == 0)
        f.point.message = "Aucune vente sur la période.";
    if (cas >= 2) {
        // The figures agree with each other: 30000 / 0.35 = 85714.29, and 50000 is 58.3 % of that.
        // They are set by hand because the report only formats them, here to "85 714 FCFA" and
        // "58%". When atteint is true, a sentence takes the place of the progress line, so 116.7
        // is not printed.
        f.point.chargesEnc = Nombre(30000);
        f.point.tauxMarge = 0.35;
        f.point.seuilEnc = 85714.29;
        f.point.caEnc = Nombre(cas == 2 ? 100000 : 50000);
        f.point.progression = cas == 2 ? 116.7 : 58.3;
        f.point.atteint = cas == 2;
    }
    // No next title is given, so the comparison runs to the end of the document. This works
    // because these cases have no objectives and no sales conditions, which would otherwise follow
    // the block.
    QCOMPARE(section(motsPdf(pagesFinancier(f)), "Seuil de rentabilité"), attendu);
}

void TestPdfRapports::financierSectionsEtObjectifs()
{
    Financier f;
    QStringList m = motsPdf(pagesFinancier(f));
    // A section without data must lose its title too, not just its table. The title is passed as
    // the failure message because the loop would otherwise not tell which of the seven was found.
    for (const char* titre : {"Évolution du CA et de la marge", "Top articles — par marge",
                              "Top articles — par volume", "Répartition par catégorie",
                              "Analyse par collaborateur", "Analyse par mode de paiement", "Objectifs"})
        QVERIFY2(!m.contains(titre), titre);

    f.evolution = {{QDateTime(QDate(2024, 3, 1), QTime(0, 0)), Nombre(5000), Nombre(2000)}};
    f.topMarge = {{"a1", "Riz", Nombre(1500)}};
    // Volumes are rounded to whole units, 12.6 to "13", and take no thousands separator, so 1234
    // stays "1234" where an amount of money would become "1 234 FCFA".
    f.topVolume = {{"a2", "Sel", Nombre(12.6)}, {"a3", "Sucre", Nombre(1234)}};
    f.categories = {{"Épicerie", Nombre(8000)}};
    f.employes = {{"e1", "Paul", Nombre(9000), 4}};
    // A known payment mode is printed with its label, while an unknown one such as "bon" appears
    // as its raw code.
    f.modes = {{"mobile_money", Nombre(3000)}, {"bon", Nombre(10)}};
    AppObjectif margeSeule;
    margeSeule.dateDebut = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    margeSeule.dateFin = QDateTime(QDate(2024, 3, 31), QTime(0, 0));
    AppSuiviObjectif suivi;
    // Only the margin has a progress, so no revenue line may appear for this objective. The first
    // amount is the target and the second what was achieved, printed the other way round as "20
    // 000 FCFA / 50 000 FCFA"; 40.4 is rounded to 40%. The last two members do not show up in the
    // report.
    suivi.marge = AppProgressionObjectif{Nombre(50000), Nombre(20000), 40.4, Nombre(45000), "manque"};
    f.objectifs = {{margeSeule, suivi}};
    m = motsPdf(pagesFinancier(f));
    // Each comparison names the title that follows as its end, so the chain of calls also pins the
    // order of the sections, from the evolution table down to the objectives.
    QCOMPARE(section(m, "Évolution du CA et de la marge", "Top articles — par marge"),
             (QStringList{"Période", "CA", "Marge", "01/03/2024", "5 000 FCFA", "2 000 FCFA"}));
    QCOMPARE(section(m, "Top articles — par marge", "Top articles — par volume"),
             (QStringList{"Article", "Marge", "Riz", "1 500 FCFA"}));
    QCOMPARE(section(m, "Top articles — par volume", "Répartition par catégorie"),
             (QStringList{"Article", "Volume", "Sel", "13", "Sucre", "1234"}));
    QCOMPARE(section(m, "Répartition par catégorie", "Analyse par collaborateur"),
             (QStringList{"Catégorie", "CA", "Épicerie", "8 000 FCFA"}));
    QCOMPARE(section(m, "Analyse par collaborateur", "Analyse par mode de paiement"),
             (QStringList{"Collaborateur", "CA", "Ventes", "Paul", "9 000 FCFA", "4"}));
    QCOMPARE(section(m, "Analyse par mode de paiement", "Seuil de rentabilité"),
             (QStringList{"Mode", "Montant", "Mobile Money", "3 000 FCFA", "bon", "10 FCFA"}));
    QCOMPARE(section(m, "Objectifs"), (QStringList{"Objectif mensuel (01/03/2024 → 31/03/2024)",
                                                   "Marge : 20 000 FCFA / 50 000 FCFA (40%)"}));
}

void TestPdfRapports::fichiers()
{
    AppInfosFacturation infos;
    infos.adresse = "Marché central, Douala";
    infos.conditionsVente = "Ni repris ni échangé";
    AppInventaire i = inventaire("partiel", Carte{{"emplacement_id", "E1"}});
    // The uncounted line puts a dash into the file. As the font check below allows only Poppins
    // for this report, that dash has to come from Poppins itself.
    i.lignes = {ligne("Sel", Nombre(4), Nombre(2), Nombre(-12.5)), ligne("Riz", Nombre(10))};
    i.totalEcartValoriseEnc = Nombre(-12.5);
    const QByteArray pdfInventaire =
        attendre(Service::genererRapportInventaire(infos, i, "Awa", "Boutique Awa"));
    // The fragments are listed in the order they have on the page and are looked up in text
    // extracted from the finished bytes, so this covers the writing of the file as well as the
    // layout.
    QVERIFY(
        dansLOrdre(texteFichierPdf(pdfInventaire),
                   {"RAPPORT D'INVENTAIRE", "Type : Partiel", "Filtre appliqué : {emplacement_id: E1}", "Sel",
                    "-12.50", "Riz", "Valorisation totale des écarts : -12.50", "Ni repris ni échangé"}));

    Financier f;
    f.kpis.caEnc = Nombre(100000);
    f.topMarge = {{"a1", "Riz", Nombre(1500)}};
    f.modes = {{"especes", Nombre(3000)}};
    AppObjectif objectif;
    objectif.dateDebut = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    objectif.dateFin = QDateTime(QDate(2024, 3, 31), QTime(0, 0));
    AppSuiviObjectif suivi;
    // The counterpart of the margin-only objective above: only revenue has a progress here, so the
    // "CA : " line is the one expected.
    suivi.ca = AppProgressionObjectif{Nombre(200000), Nombre(100000), 50, Nombre(190000), "manque"};
    f.objectifs = {{objectif, suivi}};
    const QByteArray pdfFinancier = attendre(Service::genererRapportFinancier(
        f.employes, f.point, QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
        QDateTime(QDate(2024, 3, 31), QTime(0, 0)), deviseFcfa(), f.evolution, infos, f.kpis, "Boutique Awa",
        f.objectifs, "Rapport mensuel", f.categories, f.modes, f.topMarge, f.topVolume));
    QVERIFY(dansLOrdre(texteFichierPdf(pdfFinancier),
                       {"RAPPORT FINANCIER", "Rapport mensuel — du 01/03/2024 au 31/03/2024", "Résumé",
                        "Chiffre d'affaires", "Top articles — par marge", "Analyse par mode de paiement",
                        "Espèces", "Seuil de rentabilité", "Objectifs",
                        "Objectif mensuel (01/03/2024 → 31/03/2024)",
                        "CA : 100 000 FCFA / 200 000 FCFA (50%)", "Ni repris ni échangé"}));
    // Poppins has no arrow: the objective's "→" alone comes from the fallback face.
    const auto polices = [](const QByteArray& pdf) {
        QStringList noms = policesFichierPdf(pdf);
        noms.sort();
        return noms;
    };
    QCOMPARE(polices(pdfInventaire), (QStringList{"Poppins-Bold", "Poppins-Regular"}));
    QCOMPARE(polices(pdfFinancier), (QStringList{"DejaVuSans-Bold", "Poppins-Bold", "Poppins-Regular"}));
    // Reached only when every check above has passed, since a failing QVERIFY or QCOMPARE returns
    // from the slot at once.
    enregistrerEcran("rapport_inventaire", pdfInventaire);
    enregistrerEcran("rapport_financier", pdfFinancier);
}

// The .moc file has to be included below because a class with Q_OBJECT is defined in this source
// file and not in a header; without it the meta-object code would be missing at link time.
QTEST_MAIN(TestPdfRapports)
#include "test_pdf_rapports.moc"
