/*
 * Lays out credit notes, quotes and customer orders and checks what lands on the page: texts and
 * their order, sizes, colours, backgrounds and gaps. The helpers build a model from a
 * Firestore-style map and run the service's builders as far as page layout, so these checks need
 * no PDF file. The last test uses the generators that return PDF bytes and reads back page counts,
 * text and fonts. Dates and the quote clock are fixed, which keeps the results independent of the
 * day of the run.
 */
#include <QTest>

#include "app/core/services/documents/pdf_generation_service.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/models/reference/app_devise.h"
#include "app/data/models/ventes/app_avoir.h"
#include "app/data/models/ventes/app_bon_commande_client.h"
#include "app/data/models/ventes/app_devis.h"
#include "outils_pdf_essai.h"
#include "platform/pdf/document_pdf.h"
#include "platform/system/horloge.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"
#include "serveur_images_essai.h"
#include "tests/platform/attente_erreur.h"

namespace
{

using Service = PdfGenerationService;

// Day, month, hour and minute all have one digit, so a missing zero would show in 05/03/2024 and
// 07:04.
const QDateTime cinqMars = QDateTime(QDate(2024, 3, 5), QTime(7, 4));

// Turns a date into the timestamp value that the maps given to depuisFirestore carry.
Valeur date(const QDateTime& d)
{
    return Horodatage::depuisQDateTime(d);
}

// Gives each shop detail its own recognisable text, so a test can tell exactly which ones a
// document prints and which it leaves out.
AppInfosFacturation infosCompletes()
{
    AppInfosFacturation infos;
    infos.adresse = "Marché central, Douala";
    infos.telephoneContact = "+237 699 00 00 00";
    infos.emailContact = "contact@awa.cm";
    infos.siretNui = "NUI-77";
    infos.registreCommerce = "RC-1";
    infos.slogan = "Toujours frais";
    infos.conditionsVente = "Ni repris ni échangé";
    // Off on purpose: the terms are still expected as the last text of the documents below.
    infos.affichageFacture.conditionsVente = false;
    return infos;
}

// Builds the model through depuisFirestore, so its parsing is exercised as well. Without a date
// the key is absent from the map, not null.
AppAvoir avoir(const QString& statut, bool avecDate = true)
{
    Carte d{{"montant_enc", 2500}, {"statut", statut}};
    if (avecDate)
        d.inserer("date_creation", date(cinqMars));
    return AppAvoir::depuisFirestore("a1", d);
}

// Waits for the builder and stops at the layout. V-2024-0003 is the cancelled sale the credit
// comes from; utilisation is the sale it was spent on, when there is one.
QList<PageMiseEnPage> pagesAvoir(const AppAvoir& a,
                                 const AppInfosFacturation& infos,
                                 std::optional<QString> utilisation = std::nullopt)
{
    return attendre(Service::_construireAvoir(a, deviseFcfa(), QString("awa@essai.fr"), infos, "Boutique Awa",
                                              "Awa Ndiaye", "V-2024-0003", utilisation, QString("+237 600")))
        .miseEnPage();
}

// One line whose figures agree: 3 x 1000 less a discount of 200 makes 2800. With tax the total
// stays 2800 and is split into a base of 2373 and a tax of 427, since 18 % of 2373 is 427.14. The
// amounts are written by hand, so a change to one means redoing the others.
Carte contenu(bool tva)
{
    Carte d{{"lignes", Liste{Carte{{"nom_article", "Riz"},
                                   {"ref_article", "R-1"},
                                   {"qte", 3},
                                   {"prix_unitaire", 1000},
                                   {"remise_ligne", 200}}}},
            {"total_ht", 2800},
            {"total_ttc", 2800},
            {"avec_tva", tva}};
    if (tva) {
        d.inserer("base_ht", 2373);
        d.inserer("montant_tva", 427);
        d.inserer("tva_par_taux", Liste{Carte{{"taux", 18}, {"montant_tva", 427}}});
    }
    return d;
}

// An empty notes string leaves the key out, while a string of blanks is stored. That difference
// lets a test check blank notes apart from missing ones.
AppDevis
devis(const QString& statut, std::optional<QDateTime> expiration, bool tva = false, QString notes = {})
{
    Carte d = contenu(tva);
    d.inserer("numero_devis", "D-2024-0001");
    d.inserer("statut", statut);
    d.inserer("date_creation", date(cinqMars));
    if (expiration)
        d.inserer("date_expiration", date(*expiration));
    if (!notes.isEmpty())
        d.inserer("notes", notes);
    return AppDevis::depuisFirestore("d1", d);
}

// The clock stands at noon on 1 June 2024, and an expiry date is judged against it. It is passed
// by address and so has to live until attendre returns. The final cinqMars is the date printed
// with the signature.
QList<PageMiseEnPage> pagesDevis(const AppDevis& d,
                                 const AppInfosFacturation& infos,
                                 std::optional<QString> signature = std::nullopt)
{
    const HorlogeFixe horloge(QDateTime(QDate(2024, 6, 1), QTime(12, 0)));
    return attendre(Service::_construireDevis(d, deviseFcfa(), QString("awa@essai.fr"), infos, "Boutique Awa",
                                              "Awa Ndiaye", QString("+237 600"), &horloge, signature,
                                              cinqMars))
        .miseEnPage();
}

// A customer order without tax and without a creation date, sharing its single line and totals
// with the quotes.
AppBonCommandeClient commande(const QString& statut)
{
    Carte d = contenu(false);
    d.inserer("numero_bc_client", "BCC-2024-0001");
    d.inserer("statut", statut);
    return AppBonCommandeClient::depuisFirestore("c1", d);
}

QList<PageMiseEnPage> pagesCommande(const AppBonCommandeClient& c, const AppInfosFacturation& infos)
{
    return attendre(Service::_construireBcClient(c, deviseFcfa(), std::nullopt, infos, "Boutique Awa",
                                                 "Client", std::nullopt, std::nullopt, std::nullopt))
        .miseEnPage();
}

} // namespace

// The slots avoir and devis hide the free functions of the same name inside the methods, hence the
// :: in the calls to those helpers. commande has no such clash and is called plainly.
class TestPdfAvoirDevisCommande final : public QObject
{
    Q_OBJECT

private slots:
    void avoir();
    void statutsDAvoir_data();
    void statutsDAvoir();
    void devis();
    void statutsDeDevis_data();
    void statutsDeDevis();
    void commandeClient();
    void fichiers();

private:
    // Serves the pictures whose addresses are passed as logo or signature; one instance lasts for
    // all the tests.
    ServeurImagesEssai m_images;
};

void TestPdfAvoirDevisCommande::avoir()
{
    const QList<PageMiseEnPage> pages = pagesAvoir(::avoir("disponible"), infosCompletes());
    QCOMPARE(pages.size(), 1);
    const QStringList m = motsPdf(pages);
    const TextePlace titre = *textePdfTrouve(pages, "AVOIR");
    QCOMPARE(titre.style.taille, 20.0);
    QVERIFY(titre.style.gras);
    QCOMPARE(titre.style.couleur, QColor("#111827"));
    // infosCompletes sets no document colour, so this is the banner colour used in its absence.
    // commandeClient checks the case where one is set.
    QCOMPARE(fondSousTexte(pages, "AVOIR"), std::optional<QColor>(QColor("#F2B705")));
    const TextePlace montant = *textePdfTrouve(pages, "2 500 FCFA");
    QCOMPARE(montant.style.taille, 16.0);
    QVERIFY(montant.style.gras);
    QCOMPARE(montant.style.couleur, QColor("#1E3A8A"));
    // Green marks a credit that can still be used; statutsDAvoir expects grey for one already
    // spent.
    QCOMPARE(fondSousTexte(pages, "Statut : DISPONIBLE"), std::optional<QColor>(QColor("#0D622C")));
    // With no length given, mid runs to the last text, so this also proves that nothing comes
    // after the sales terms.
    QCOMPARE(m.mid(m.indexOf("Montant de l'avoir")),
             (QStringList{"Montant de l'avoir", "2 500 FCFA", "Généré suite à l'annulation de : V-2024-0003",
                          "Date : 05/03/2024", "Statut : DISPONIBLE", "Ni repris ni échangé"}));
    // Address and phone only; the sales terms despite their flag, never the slogan.
    QCOMPARE(m.mid(0, 3), (QStringList{"Boutique Awa", "Marché central, Douala", "Tél : +237 699 00 00 00"}));
    QVERIFY(!m.contains("contact@awa.cm"));
    QVERIFY(!m.join(' ').contains("NUI-77") && !m.join(' ').contains("RC-1") &&
            !m.contains("Toujours frais"));
    // These two come from the arguments of pagesAvoir and not from infos, which is why they appear
    // while the shop's own e-mail does not.
    QVERIFY(m.contains("awa@essai.fr") && m.contains("+237 600"));
}

// A spent credit names the sale when it is known; otherwise the whole parenthesis goes, leaving no
// empty brackets.
void TestPdfAvoirDevisCommande::statutsDAvoir_data()
{
    QTest::addColumn<QString>("statut");
    QTest::addColumn<bool>("avecUtilisation");
    QTest::addColumn<QString>("texte");
    QTest::newRow("utilisé sur une vente") << "utilise" << true << "Statut : UTILISÉ (sur V-2024-0007)";
    QTest::newRow("utilisé sans vente connue") << "utilise" << false << "Statut : UTILISÉ";
}

void TestPdfAvoirDevisCommande::statutsDAvoir()
{
    QFETCH(QString, statut);
    QFETCH(bool, avecUtilisation);
    QFETCH(QString, texte);
    const std::optional<QString> utilisation =
        avecUtilisation ? std::optional<QString>("V-2024-0007") : std::optional<QString>();
    // The date is left out of the map, so the date line must vanish and the two texts measured
    // below become neighbours.
    const QList<PageMiseEnPage> pages = pagesAvoir(::avoir(statut, false), {}, utilisation);
    QCOMPARE(fondSousTexte(pages, texte), std::optional<QColor>(QColor("#F3F4F6")));
    QVERIFY(!motsPdf(pages).join(' ').contains("Date : "));
    // Without a date the 8-point gap still separates the origin line from the status box.
    const TextePlace origine = *textePdfTrouve(pages, "Généré suite à l'annulation de : V-2024-0003");
    const TextePlace boite = *textePdfTrouve(pages, texte);
    // One 8 is the gap and the other the space inside the box above its text: with the origin line
    // ending at 300, the status text has to start at 316.
    QCOMPARE(boite.rect.top() - 8 - 8 - origine.rect.bottom(), 0.0);
}

// Compares two opposite quotes. The first is a draft with tax, blank notes and no expiry; the
// second was sent without tax, with real notes, an expiry date and a signature. Lines absent from
// one are looked for in the other, so an absence is not just a misspelt text.
void TestPdfAvoirDevisCommande::devis()
{
    AppInfosFacturation infos = infosCompletes();
    // The notes hold three blanks, which must count as none: the Notes heading may not appear.
    QList<PageMiseEnPage> pages = pagesDevis(::devis("brouillon", std::nullopt, true, "   "), infos);
    QStringList m = motsPdf(pages);
    QCOMPARE(fondSousTexte(pages, "DEVIS"), std::optional<QColor>(QColor("#F2B705")));
    const TextePlace notice = *textePdfTrouve(
        pages, "Ce document n'est pas une facture — les montants sont donnés à titre indicatif.");
    QVERIFY(notice.style.italique);
    QCOMPARE(notice.style.taille, 8.0);
    QCOMPARE(notice.style.couleur, QColor("#111827"));
    // The tax number goes with the tax: it is expected here and must be missing from the second
    // quote, which has the same infos but no tax.
    QVERIFY(m.contains("N° fiscal : NUI-77"));
    QVERIFY(!m.join(' ').contains("Valable jusqu'au"));
    QVERIFY(!m.contains("Notes"));
    QVERIFY(m.contains("P.U. HT") && m.contains("TVA 18 %") && m.contains("Total TTC"));
    QCOMPARE(m.last(), QStringLiteral("Ni repris ni échangé"));
    QVERIFY(!m.contains("Toujours frais") && !m.contains("contact@awa.cm") && !m.contains("RC : RC-1"));
    QCOMPARE(textePdfTrouve(pages, "BROUILLON")->style.couleur, QColor("#1E3A8A"));

    // This expiry date is already past for the fixed clock, and the validity line is still
    // printed.
    pages = pagesDevis(::devis("envoye", QDateTime(QDate(2024, 4, 5), QTime(0, 0)), false, " Livrer lundi "),
                       infos, m_images.adresse("/logo.png"));
    m = motsPdf(pages);
    QVERIFY(!m.join(' ').contains("N° fiscal"));
    // The notes keep their outer spaces when printed, although blanks alone count as empty. The
    // discount shows as -200 FCFA and the line as 2 800 FCFA, what remains of 3 x 1000.
    QVERIFY(dansLOrdre(m.join('\n'), {"D-2024-0001", "Date : 05/03/2024", "Valable jusqu'au : 05/04/2024",
                                      "Désignation", "-200 FCFA", "2 800 FCFA", "Notes", " Livrer lundi ",
                                      "Signature", "Signé le 05/03/2024 à 07:04", "Ni repris ni échangé"}));
}

// A past date turns the sent status into EXPIRÉ, but leaves accepted and refused quotes with their
// own label. An unknown status is printed in capitals as it stands, so perdu gives PERDU.
void TestPdfAvoirDevisCommande::statutsDeDevis_data()
{
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QDateTime>("expiration");
    QTest::addColumn<QString>("libelle");
    // 1 April and 1 July fall on either side of the 1 June clock in pagesDevis.
    const QDateTime passee(QDate(2024, 4, 1), QTime(0, 0));
    const QDateTime future(QDate(2024, 7, 1), QTime(0, 0));
    QTest::newRow("envoyé, date passée") << "envoye" << passee << "EXPIRÉ";
    QTest::newRow("envoyé, date future") << "envoye" << future << "ENVOYÉ";
    QTest::newRow("accepté, date passée") << "accepte" << passee << "ACCEPTÉ";
    QTest::newRow("refusé, date passée") << "refuse" << passee << "REFUSÉ";
    QTest::newRow("statut inconnu, sans date") << "perdu" << QDateTime() << "PERDU";
}

void TestPdfAvoirDevisCommande::statutsDeDevis()
{
    QFETCH(QString, statut);
    QFETCH(QDateTime, expiration);
    QFETCH(QString, libelle);
    // A data column cannot leave its value out, so an invalid date stands for no expiry and
    // becomes nullopt here. The variable hides the helper date within this function; devis does
    // the conversion.
    const std::optional<QDateTime> date = expiration.isValid() ? std::optional(expiration) : std::nullopt;
    const QList<PageMiseEnPage> pages = pagesDevis(::devis(statut, date), {});
    const std::optional<TextePlace> t = textePdfTrouve(pages, libelle);
    QVERIFY(t);
    QVERIFY(t->style.gras);
    QCOMPARE(t->style.taille, 10.0);
}

void TestPdfAvoirDevisCommande::commandeClient()
{
    AppInfosFacturation infos;
    // A light colour of the shop's own. The banner takes it, but the title, the table heading, the
    // shop name and the status must all be dark #111827; compare the draft quote, whose status is
    // #1E3A8A when no colour is set.
    infos.couleurDocuments = "#FFFF99";
    infos.conditionsVente = "Paiement à la livraison";
    infos.affichageFacture.conditionsVente = false;
    QList<PageMiseEnPage> pages = pagesCommande(commande("converti"), infos);
    const QStringList m = motsPdf(pages);
    const TextePlace titre = *textePdfTrouve(pages, "BON DE COMMANDE");
    QCOMPARE(titre.style.taille, 18.0);
    QCOMPARE(titre.style.couleur, QColor("#111827"));
    QCOMPARE(fondSousTexte(pages, "BON DE COMMANDE"), std::optional<QColor>(QColor("#FFFF99")));
    QCOMPARE(textePdfTrouve(pages, "Désignation")->style.couleur, QColor("#111827"));
    QCOMPARE(textePdfTrouve(pages, "Boutique Awa")->style.couleur, QColor("#111827"));
    QCOMPARE(textePdfTrouve(pages, "CONVERTI")->style.couleur, QColor("#111827"));
    // The notice belongs to quotes. Without it the order number starts 24 points below the title
    // text: 8 inside the banner and 16 of gap.
    QVERIFY(!m.join(' ').contains("n'est pas une facture"));
    // The 16-point gap follows the banner directly.
    QCOMPARE(textePdfTrouve(pages, "BCC-2024-0001")->rect.top() - 16 - 8 - titre.rect.bottom(), 0.0);
    QCOMPARE(m.last(), QStringLiteral("Paiement à la livraison"));
    // The code is printed in capitals with no accent added.
    QVERIFY(motsPdf(pagesCommande(commande("livre"), {})).contains("LIVRE"));
}

// Runs the whole path to PDF bytes for each of the three documents, with a logo that has to be
// fetched, and reads the files back.
void TestPdfAvoirDevisCommande::fichiers()
{
    AppInfosFacturation infos = infosCompletes();
    infos.logoUrl = m_images.adresse("/logo.png");
    const QByteArray pdfAvoir =
        attendre(Service::genererAvoir(::avoir("utilise"), deviseFcfa(), std::nullopt, infos, "Boutique Awa",
                                       "Client", "V-2024-0003", QString("V-2024-0007"), std::nullopt));
    QCOMPARE(pagesFichierPdf(pdfAvoir), 1);
    QVERIFY(dansLOrdre(texteFichierPdf(pdfAvoir),
                       {"Boutique Awa", "AVOIR", "Client", "Montant de l'avoir", "2 500 FCFA",
                        "Statut : UTILISÉ (sur V-2024-0007)", "Ni repris ni échangé"}));

    AppDevis grand = ::devis("envoye", std::nullopt, true, "Merci");
    // Brings the quote to 61 lines, enough to need a second page. They are added to the parsed
    // model, whose totals stay as they were read.
    for (int i = 0; i < 60; ++i)
        grand.lignes.append(grand.lignes.first());
    // This quote has no expiry date, so the clock cannot change ENVOYÉ into EXPIRÉ.
    const HorlogeFixe horloge(QDateTime(QDate(2024, 6, 1), QTime(12, 0)));
    const QByteArray pdfDevis =
        attendre(Service::genererDevis(grand, deviseFcfa(), std::nullopt, infos, "Boutique Awa", "Awa Ndiaye",
                                       std::nullopt, &horloge, std::nullopt, std::nullopt));
    // The exact number of pages is left open, so small changes of spacing do not break the test.
    QVERIFY(pagesFichierPdf(pdfDevis) >= 2);
    QVERIFY(dansLOrdre(texteFichierPdf(pdfDevis), {"DEVIS", "D-2024-0001", "ENVOYÉ", "Awa Ndiaye",
                                                   "Total TTC", "Notes", "Merci", "Ni repris ni échangé"}));

    const QByteArray pdfCommande = attendre(
        Service::genererBcClient(commande("confirme"), deviseFcfa(), std::nullopt, infos, "Boutique Awa",
                                 "Client", std::nullopt, std::nullopt, std::nullopt));
    QVERIFY(
        dansLOrdre(texteFichierPdf(pdfCommande), {"BON DE COMMANDE", "BCC-2024-0001", "CONFIRMÉ", "Total"}));

    // The names are sorted because their order in the file does not matter. The list must match
    // exactly, so a substituted font would show up as an extra or different name.
    for (const QByteArray& pdf : {pdfAvoir, pdfDevis, pdfCommande}) {
        QStringList polices = policesFichierPdf(pdf);
        polices.sort();
        QCOMPARE(polices, (QStringList{"Poppins-Bold", "Poppins-Regular"}));
    }
    // Reached when the checks above have passed, since a failing QCOMPARE or QVERIFY returns from
    // the function.
    enregistrerEcran("avoir", pdfAvoir);
    enregistrerEcran("devis", pdfDevis);
    enregistrerEcran("bon_commande_client", pdfCommande);
}

QTEST_MAIN(TestPdfAvoirDevisCommande)
#include "test_pdf_avoir_devis_commande.moc"
