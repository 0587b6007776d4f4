/*
 * Checks the sales receipt and the invoice, together with the labels, colours, totals block and
 * image loader they rely on. Sales are built as Firestore-style maps and parsed into
 * AppVenteResume, then the free helpers ticket() and facture() have the service build a document
 * and return its laid-out pages. The slots look up texts, styles, rules, boxes and images in those
 * pages, while fichiersPdf() inspects the bytes of finished files. Images come from a local test
 * server owned by the test object, so failed downloads can be produced at will.
 */
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>

#include "app/core/services/documents/image_pdf_loader.h"
#include "app/core/services/documents/pdf_generation_service.h"
#include "app/core/utils/ventes/recap_totaux.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/models/reference/app_devise.h"
#include "app/data/models/ventes/app_vente_resume.h"
#include "platform/pdf/document_pdf.h"
#include "platform/values/horodatage.h"
#include "serveur_images_essai.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/port_ferme.h"

namespace
{

using Service = PdfGenerationService;

AppDevise fcfa()
{
    AppDevise d;
    d.code = "XAF";
    d.nom = "Franc CFA";
    d.symbole = "FCFA";
    return d;
}

// A reference is inserted only when there is one, so a line without it lacks the key entirely
// instead of holding an empty text. A discount, by contrast, is always present and defaults to 0.
Carte ligne(const QString& nom, Valeur qte, Valeur prix, Valeur remise = 0, const QString& ref = {})
{
    Carte l{{"nom_article", nom}, {"qte", qte}, {"prix_unitaire", prix}, {"remise_ligne", remise}};
    if (!ref.isEmpty())
        l.inserer("ref_article", ref);
    return l;
}

// Builds a sale of 10000 with 6000 paid, which leaves the 4000 that the balance checks expect. The
// total is fixed and does not follow from the lines: one line alone is worth 2 x 1500 - 200 =
// 2800. Going through depuisFirestore() means that the parsing of the map is exercised too.
AppVenteResume vente(int lignes = 1, bool tva = false)
{
    Carte d{{"num_facture", "FAC-0042"},
            {"date", Horodatage::depuisQDateTime(QDateTime(QDate(2024, 3, 5), QTime(7, 4)))},
            {"total_ttc", 10000},
            {"avec_tva", tva},
            {"paiements", Liste{Carte{{"mode", "especes"}, {"montant", 6000}}}}};
    // The VAT figures add up to the total, 8475 + 1525 = 10000. The breakdown by rate is what
    // gives the receipt its "TVA 18 %" row.
    if (tva) {
        d.inserer("base_ht", 8475);
        d.inserer("montant_tva", 1525);
        d.inserer("tva_par_taux", Liste{Carte{{"taux", 18}, {"montant_tva", 1525}}});
    }
    Liste l;
    // Only the first line gets a discount of 200, so a longer sale mixes discounted and
    // undiscounted lines. With lignes at 0 the list stays empty and a test can supply its own.
    for (int n = 0; n < lignes; ++n)
        l.emplace_back(ligne(QStringLiteral("Article %1").arg(n), 2, 1500, n == 0 ? 200 : 0, "REF-1"));
    d.inserer("lignes", Valeur(std::move(l)));
    return AppVenteResume::depuisFirestore("v1", d);
}

// Joins the texts page after page and keeps their order within each page. The indexOf()
// comparisons in the slots depend on that order.
QList<TextePlace> textes(const QList<PageMiseEnPage>& pages)
{
    QList<TextePlace> t;
    for (const PageMiseEnPage& p : pages)
        t += p.textes;
    return t;
}

QStringList mots(const QList<PageMiseEnPage>& pages)
{
    QStringList m;
    for (const TextePlace& t : textes(pages))
        m.append(t.texte);
    return m;
}

// Compares the whole placed text, not a part of it, and returns the first match in page order. A
// text that occurs twice can therefore only be examined at its first place.
std::optional<TextePlace> trouver(const QList<PageMiseEnPage>& pages, const QString& texte)
{
    for (const TextePlace& t : textes(pages))
        if (t.texte == texte)
            return t;
    return std::nullopt;
}

// Inside the test class the slot of the same name hides this function, so the slots have to call
// it as ::ticket. The same goes for ::facture.
QList<PageMiseEnPage> ticket(const AppInfosFacturation& infos, const AppVenteResume& v)
{
    return attendre(Service::_construireTicket(fcfa(), infos, "Boutique Awa", "Client de passage", v))
        .miseEnPage();
}

// The e-mail address and phone number are passed on every call, even without a customer name. That
// lets facture() prove that they are held back for an unnamed customer.
QList<PageMiseEnPage> facture(const AppInfosFacturation& infos,
                              const AppVenteResume& v,
                              std::optional<QString> nom = std::nullopt,
                              std::optional<QString> signature = std::nullopt,
                              std::optional<QDateTime> dateSignature = std::nullopt)
{
    return attendre(Service::_construireFacture(fcfa(), QString("awa@essai.fr"), infos, "Boutique Awa", nom,
                                                QString("+237 600"), v, signature, dateSignature))
        .miseEnPage();
}

// A failing QVERIFY returns from this helper only; the calling slot carries on, though the test is
// still recorded as failed. The folder is created first because opening a file for writing does
// not create missing directories.
void ecrire(const QString& nom, const QByteArray& pdf)
{
    QDir().mkpath(QStringLiteral(TALVO_BINARY_DIR "/screens"));
    QFile f(QStringLiteral(TALVO_BINARY_DIR "/screens/") + nom);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(pdf);
}

// The line feed in the pattern keeps the page tree node out of the count: its type is "/Pages",
// which would match a search for "/Type /Page" alone.
int nombrePages(const QByteArray& pdf)
{
    return static_cast<int>(pdf.count("/Type /Page\n"));
}

} // namespace

class TestPdfTicketFacture final : public QObject
{
    Q_OBJECT

private slots:
    void libellesEtDates_data();
    void libellesEtDates();
    void couleursDUnFondPale();
    void blocDesTotaux();
    void ticket();
    void ticketAvecTvaEtPied();
    void facture();
    void factureLignesEtTaxes();
    void factureCouleurEtCachet();
    void blocSignature();
    void chargeurDImages_data();
    void chargeurDImages();
    void adresseVideSansRequete();
    void fichiersPdf();

private:
    // Lives as long as the test object because chargeurDImages_data() stores its addresses in the
    // table and the requests are made later, when the rows run.
    ServeurImagesEssai m_images;
    // Supplies the address behind the "port fermé" row, where the download has to fail at the
    // connection and not through an HTTP status.
    PortFerme m_portFerme;
};

// The service is called while the table is being filled, so each row already holds the result and
// the test slot merely compares two texts.
void TestPdfTicketFacture::libellesEtDates_data()
{
    QTest::addColumn<QString>("obtenu");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("mobile money") << Service::_libelleMode("mobile_money") << "Mobile Money";
    QTest::newRow("carte") << Service::_libelleMode("cb") << "Carte bancaire";
    // Unknown codes do not fail, but the fallback differs by method: a payment mode is returned
    // unchanged, whereas an order status is put in capitals, "livre" becoming "LIVRE".
    QTest::newRow("mode inconnu") << Service::_libelleMode("bon") << "bon";
    QTest::newRow("mode vide") << Service::_libelleMode("") << "";
    QTest::newRow("commande annulée") << Service::_libelleStatutBcClient("annule") << "ANNULÉ";
    QTest::newRow("statut inconnu") << Service::_libelleStatutBcClient("livre") << "LIVRE";
    QTest::newRow("devis expiré") << Service::_libelleStatutDevis("expire") << "EXPIRÉ";
    QTest::newRow("date") << Service::_formaterDate(QDateTime(QDate(2024, 3, 5), QTime(7, 4)))
                          << "05/03/2024 07:04";
}

void TestPdfTicketFacture::libellesEtDates()
{
    QFETCH(QString, obtenu);
    QFETCH(QString, attendu);
    QCOMPARE(obtenu, attendu);
}

void TestPdfTicketFacture::couleursDUnFondPale()
{
    AppInfosFacturation infos;
    infos.couleurDocuments = "#FFFF99";
    const Service::_CouleursDocument c = Service::_couleursDocument(infos);
    QCOMPARE(c.fond, QColor("#FFFF99"));
    // On a pale background both the text over it and the accent turn dark, as white text or a pale
    // yellow accent would be hard to read. The default blue keeps white text.
    QCOMPARE(c.texteSurFond, QColor("#111827"));
    QCOMPARE(c.accent, QColor("#111827"));
    const Service::_CouleursDocument defaut = Service::_couleursDocument(AppInfosFacturation{});
    QCOMPARE(defaut.fond, QColor("#1E3A8A"));
    QCOMPARE(defaut.texteSurFond, QColor(Qt::white));
}

void TestPdfTicketFacture::blocDesTotaux()
{
    // A single row gets no separating rule, even when it is the total, so one row gives exactly
    // one element.
    const ElementsPdf un = Service::_recapWidgets({{"Total", Nombre(100), true, false}}, fcfa());
    QCOMPARE(un.size(), std::size_t(1));
    // The last two members are flags, the first set on the total and the second on the discount.
    // The amounts are consistent: 1000 - 500 + 10 = 510.
    const QList<LigneRecapTotaux> quatre{{"Sous-total", Nombre(1000)},
                                         {"Remise", Nombre(500), false, true},
                                         {"TVA", Nombre(10)},
                                         {"Total", Nombre(510), true}};
    const ElementsPdf elements = Service::_recapWidgets(quatre, fcfa());
    // Four rows and one rule make five elements. The rule sits at index 3, just before the total
    // at index 4.
    QCOMPARE(elements.size(), std::size_t(5));
    QCOMPARE(elements[3].genre, ElementPdf::Genre::Regle);
    // The A4 "Remise" row is the negated amount; the receipt's is "-" and the amount.
    QCOMPARE(elements[1].enfants.front().enfants[1].texte, QStringLiteral("-500 FCFA"));
    // The receipt block has no rule, so the total stays at index 3, and its label is put in
    // capitals. Its rows hold label and amount directly, one level less deep than the A4 rows.
    const ElementsPdf recu = Service::_recapTicket(quatre, fcfa());
    QCOMPARE(recu[1].enfants[1].texte, QStringLiteral("-500 FCFA"));
    QCOMPARE(recu[3].enfants[0].texte, QStringLiteral("TOTAL"));
    QCOMPARE(recu[3].enfants[0].style.taille, 11.0);
    QVERIFY(recu[3].enfants[0].style.gras);
}

void TestPdfTicketFacture::ticket()
{
    AppInfosFacturation infos;
    infos.siretNui = "NUI-77";
    infos.slogan = "Toujours frais";
    // The slogan has a text but is switched off for receipts. Together with notes made only of
    // spaces, this leaves nothing after the balance, which is why the balance must be the last
    // text.
    infos.affichageTicket.slogan = false;
    AppVenteResume v = vente();
    v.notes = "   ";
    const QList<PageMiseEnPage> pages = ::ticket(infos, v);
    QCOMPARE(pages.size(), 1);
    const QStringList m = mots(pages);
    QVERIFY(m.contains("2 x 1 500 FCFA (-200 FCFA)"));
    const TextePlace detail = *trouver(pages, "2 x 1 500 FCFA (-200 FCFA)");
    const TextePlace total = *trouver(pages, "2 800 FCFA");
    // The line amount must end to the right of x = 203.59, and its vertical centre may differ from
    // that of the detail by less than 2, so both stand on one row with the amount against the
    // right margin.
    QVERIFY(total.rect.right() > 226.77 - 22.68 - 0.5);
    QVERIFY(qAbs(total.rect.center().y() - detail.rect.center().y()) < 2);
    QVERIFY(m.contains("Solde restant : 4 000 FCFA"));
    // The "N° fiscal" label belongs to sales with VAT. It must be missing here although a tax
    // number is set, whereas ticketAvecTvaEtPied() expects it.
    QVERIFY(!m.join(' ').contains("N° fiscal"));
    QVERIFY(!m.contains("Notes :"));
    QCOMPARE(m.last(), QStringLiteral("Solde restant : 4 000 FCFA"));
    QVERIFY(trouver(pages, "TOTAL")->style.gras);
    // Rules: the two of the header, the one under the lines; no footer.
    QCOMPARE(pages.first().regles.size(), 3);
    QCOMPARE(m.indexOf("Boutique Awa"), 0);
    QVERIFY(m.indexOf("FAC-0042") < m.indexOf("05/03/2024 07:04"));
    QVERIFY(m.indexOf("Client : Client de passage") < m.indexOf("Article 0"));

    // One payment equal to the total brings the balance to 0, and the line must then disappear
    // rather than show a zero amount.
    v.paiements = {Carte{{"mode", "cb"}, {"montant", 10000}}};
    QVERIFY(!mots(::ticket(infos, v)).join(' ').contains("Solde restant"));
}

void TestPdfTicketFacture::ticketAvecTvaEtPied()
{
    AppInfosFacturation infos;
    infos.siretNui = "NUI-77";
    // The switch for the tax number is off, yet the number is expected below: VAT on the sale
    // overrides the switch.
    infos.affichageTicket.siretNui = false;
    infos.slogan = "Toujours frais";
    infos.conditionsVente = "Ni repris ni échangé";
    AppVenteResume v = vente(1, true);
    v.notes = "Livrer demain";
    const QList<PageMiseEnPage> pages = ::ticket(infos, v);
    const QStringList m = mots(pages);
    QVERIFY(m.contains("N° fiscal : NUI-77"));
    QVERIFY(m.contains("TVA 18 %"));
    const TextePlace totalTtc = *trouver(pages, "TOTAL");
    QCOMPARE(totalTtc.style.taille, 11.0);
    QVERIFY(m.indexOf("Notes :") < m.indexOf("Livrer demain"));
    QVERIFY(trouver(pages, "Toujours frais")->style.italique);
    QCOMPARE(trouver(pages, "Ni repris ni échangé")->style.taille, 6.0);
    // Two rules more than the three in ticket(), because this receipt has notes and a footer.
    QCOMPARE(pages.first().regles.size(), 5);

    // Despite its name, this flag also governs the notes on the receipt.
    v.afficherNotesFacture = false;
    QVERIFY(!mots(::ticket(infos, v)).contains("Notes :"));
}

void TestPdfTicketFacture::facture()
{
    AppInfosFacturation infos;
    const QList<PageMiseEnPage> pages = ::facture(infos, vente());
    const QStringList m = mots(pages);
    QVERIFY(m.indexOf("FACTURE") < m.indexOf("FAC-0042"));
    QVERIFY(m.contains("05/03/2024"));
    QVERIFY(m.contains("Client de passage"));
    // Without a customer name the invoice shows the walk-in label and leaves out the contact
    // details, although both were passed. The same call with a name, at the end of the slot, must
    // print all three.
    QVERIFY(!m.contains("awa@essai.fr"));
    QVERIFY(!m.contains("+237 600"));
    // The six column titles must follow each other directly, which fixes the order of the columns.
    QCOMPARE(m.mid(m.indexOf("Désignation"), 6),
             (QStringList{"Désignation", "Référence", "Qté", "P.U.", "Remise", "Sous-total"}));
    QVERIFY(m.contains("-200 FCFA"));
    const TextePlace solde = *trouver(pages, "Solde restant");
    QVERIFY(solde.style.gras);
    QCOMPARE(trouver(pages, "4 000 FCFA")->style.gras, true);

    const QStringList nomme = mots(::facture(infos, vente(), QString("Awa Ndiaye")));
    QVERIFY(nomme.contains("Awa Ndiaye") && nomme.contains("awa@essai.fr") && nomme.contains("+237 600"));
}

void TestPdfTicketFacture::factureLignesEtTaxes()
{
    AppInfosFacturation infos;
    infos.siretNui = "NUI-77";
    infos.registreCommerce = "RC-1";
    infos.affichageFacture.siretNui = false;
    AppVenteResume v = vente(0, true);
    // Neither line has a reference or a discount. The quantities 3 and 1.5 check that whole
    // numbers are printed without decimals and fractions are kept.
    v.lignes = {ligne("Riz", 3, 1000), ligne("Huile", 1.5, 2000, 0)};
    QStringList m = mots(::facture(infos, v));
    QVERIFY(m.contains("N° fiscal : NUI-77"));
    QVERIFY(m.contains("RC : RC-1"));
    QVERIFY(m.contains("P.U. HT"));
    QVERIFY(m.contains("3") && m.contains("1.5"));
    // Only texts that consist of the dash alone are counted, so negative amounts do not interfere.
    // Two lines give two dashes, one for each line.
    QCOMPARE(m.count("-"), 2);

    // Without VAT the tax number follows its display switch, which is still off here, so it
    // disappears. Once switched on it comes back under another label, "SIRET/NUI" instead of "N°
    // fiscal".
    v.avecTva = false;
    v.modePrix = "ttc";
    QVERIFY(!mots(::facture(infos, v)).join(' ').contains("SIRET/NUI"));
    infos.affichageFacture.siretNui = true;
    infos.affichageFacture.registreCommerce = false;
    m = mots(::facture(infos, v));
    QVERIFY(m.contains("SIRET/NUI : NUI-77"));
    QVERIFY(!m.contains("RC : RC-1"));
    // The price header names the tax basis only now that VAT is on again: modePrix "ttc" turns the
    // earlier "P.U. HT" into "P.U. TTC".
    v.avecTva = true;
    QVERIFY(mots(::facture(infos, v)).contains("P.U. TTC"));

    const QList<PageMiseEnPage> longue = ::facture(infos, vente(60));
    QVERIFY(longue.size() >= 2);
}

void TestPdfTicketFacture::factureCouleurEtCachet()
{
    AppInfosFacturation infos;
    infos.couleurDocuments = "#FFFF99";
    infos.cachetUrl = m_images.adresse("/logo.png");
    infos.afficherCachet = true;
    QList<PageMiseEnPage> pages = ::facture(infos, vente());
    QCOMPARE(trouver(pages, "Désignation")->style.couleur, QColor("#111827"));
    QCOMPARE(trouver(pages, "Boutique Awa")->style.couleur, QColor("#111827"));
    // The box drawn last on the page carries the background colour, so a new filled box placed
    // after it in the layout would need this check to be adapted.
    QCOMPARE(pages.first().boites.last().fond, std::optional<QColor>(QColor("#FFFF99")));
    QCOMPARE(pages.first().images.size(), 1);
    QVERIFY(pages.first().images.first().rect.width() <= 90);

    // The stamp address stays set, so this shows that the switch alone decides whether the image
    // is drawn.
    infos.afficherCachet = false;
    pages = ::facture(infos, vente());
    QVERIFY(pages.first().images.isEmpty());
}

void TestPdfTicketFacture::blocSignature()
{
    // Has to be registered before the call that logs the message. Qt Test also fails the slot if
    // the message never comes, so this checks that the failed download is reported while the
    // invoice is still built, without its signature block.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("« signature » non chargée"));
    QVERIFY(!mots(::facture({}, vente(), std::nullopt, m_images.adresse("/404"))).contains("Signature"));
    QStringList m = mots(::facture({}, vente(), std::nullopt, m_images.adresse("/photo.jpg")));
    // A signature without a date keeps its block and title and merely loses the "Signé le" line.
    QVERIFY(m.contains("Signature"));
    QVERIFY(!m.join(' ').contains("Signé le"));
    m = mots(::facture({}, vente(), std::nullopt, m_images.adresse("/logo.png"),
                       QDateTime(QDate(2024, 3, 5), QTime(7, 4))));
    QVERIFY(m.contains("Signé le 05/03/2024 à 07:04"));
}

void TestPdfTicketFacture::chargeurDImages_data()
{
    QTest::addColumn<QString>("adresse");
    QTest::addColumn<bool>("chargee");
    QTest::addColumn<QString>("avertissement");
    // The common ending of the warnings. Being a QString, it turns each concatenation with a
    // literal into a QString, and + binds tighter than <<, so the row receives one complete text.
    const QString fin = QStringLiteral(". Le PDF est généré sans cette image.");
    QTest::newRow("png") << m_images.adresse("/logo.png") << true << "";
    QTest::newRow("jpeg") << m_images.adresse("/photo.jpg") << true << "";
    QTest::newRow("404") << m_images.adresse("/404") << false
                         << "[PDF] Image « logo » non chargée : fichier introuvable (code 404) — l'image a "
                            "peut-être été supprimée du stockage. Le PDF est généré sans cette image.";
    QTest::newRow("403") << m_images.adresse("/403") << false
                         << "[PDF] Image « logo » non chargée : accès refusé (code 403) — vérifiez les "
                            "règles Storage ou le jeton d'accès de l'image" +
                                fin;
    QTest::newRow("500") << m_images.adresse("/500") << false
                         << "[PDF] Image « logo » non chargée : réponse inattendue du serveur (code 500)" +
                                fin;
    // Here the server does answer with a body, but it cannot be decoded as an image. That has its
    // own message, apart from the HTTP errors and the network failure.
    QTest::newRow("html") << m_images.adresse("/page.html") << false
                          << "[PDF] Image « logo » non chargée : fichier reçu mais illisible — format non "
                             "pris en charge (png ou jpeg attendu)" +
                                 fin;
    // An address without a host is reported as invalid, with a message different from the one for
    // a server that cannot be reached.
    QTest::newRow("sans hôte")
        << "http:///logo.png" << false
        << "[PDF] Image « logo » non chargée : l'adresse enregistrée pour l'image n'est pas valide" + fin;
    const QString reseau = "[PDF] Image « logo » non chargée : téléchargement impossible — réseau coupé, "
                           "appareil hors ligne ou blocage CORS sur le Web" +
                           fin;
    QTest::newRow("port fermé") << QStringLiteral("http://%1/logo.png").arg(m_portFerme.adresse()) << false
                                << reseau;
}

void TestPdfTicketFacture::chargeurDImages()
{
    QFETCH(QString, adresse);
    QFETCH(bool, chargee);
    QFETCH(QString, avertissement);
    // The text form of ignoreMessage() needs the whole message to match, so a changed word in the
    // warning fails the row. Rows that load an image expect no message.
    if (!avertissement.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, qPrintable(avertissement));
    const std::optional<QImage> image = attendre(chargerImagePdfDepuisUrl(adresse, TypeImagePdf::logo));
    // Each failure must come back as an empty result, not as an exception, so that a document can
    // still be produced without its image.
    QCOMPARE(image.has_value(), chargee);
    if (chargee)
        QCOMPARE(image->size(), QSize(300, 100));
}

void TestPdfTicketFacture::adresseVideSansRequete()
{
    // The request counter is compared before and after: an absent address and one made only of
    // spaces both count as no image, and neither may cause a download.
    const int avant = m_images.requetes();
    QVERIFY(!attendre(chargerImagePdfDepuisUrl(std::nullopt, TypeImagePdf::logo)));
    QVERIFY(!attendre(chargerImagePdfDepuisUrl(QString("   "), TypeImagePdf::cachet)));
    QCOMPARE(m_images.requetes(), avant);
    // Even with a network failure given as the cause, a blank address yields no warning, because
    // an image that was never set is not an error worth reporting.
    QVERIFY(
        !messageAvertissementImagePdf(CauseEchecImagePdf::reseau, std::nullopt, TypeImagePdf::logo, "  "));
}

void TestPdfTicketFacture::fichiersPdf()
{
    AppInfosFacturation infos;
    infos.logoUrl = m_images.adresse("/logo.png");
    infos.adresse = "Marché central, Douala";
    infos.telephoneContact = "+237 699 00 00 00";
    infos.siretNui = "NUI-77";
    infos.slogan = "Toujours frais";
    infos.conditionsVente = "Ni repris ni échangé";
    const QByteArray recu40 =
        attendre(Service::genererTicket(fcfa(), infos, "Boutique Awa", "Awa", vente(40, true)));
    const QByteArray recu10 =
        attendre(Service::genererTicket(fcfa(), infos, "Boutique Awa", "Awa", vente(10, true)));
    // The receipt is one continuous page: 40 lines must lengthen it and not start a second one.
    // The width in the MediaBox is checked as a fixed value, while the height is left open.
    QCOMPARE(nombrePages(recu40), 1);
    QVERIFY(recu40.contains("/MediaBox [0 0 227.000000 "));
    const QByteArray grande = attendre(Service::genererFacture(
        fcfa(), QString("awa@essai.fr"), infos, "Boutique Awa", QString("Awa Ndiaye"), QString("+237 600"),
        vente(60, true), m_images.adresse("/logo.png"), QDateTime(QDate(2024, 3, 5), QTime(7, 4))));
    QVERIFY(nombrePages(grande) >= 2);
    // /FontFile2 marks an embedded TrueType font. Two in the whole file means that the fonts are
    // embedded once and shared by the pages, however many the 60 lines need.
    QCOMPARE(grande.count("/FontFile2"), 2);
    ecrire("recu.pdf", recu10);
    ecrire("recu_40.pdf", recu40);
    ecrire("facture.pdf", grande);
}

QTEST_MAIN(TestPdfTicketFacture)
#include "test_pdf_ticket_facture.moc"
