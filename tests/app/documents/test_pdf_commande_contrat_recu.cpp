/*
 * Checks supplier orders, contracts and debt repayment receipts, mainly on the laid-out pages
 * before a PDF is written. Each page helper waits for one builder with fixed shop details and lets
 * a test vary the arguments it cares about; texts, colours, boxes and images are then read from
 * the result. The contract is also parsed from a map that carries a single signer's fields
 * directly. The last test generates the three files and reads back their text, fonts and, for two
 * of them, page counts.
 */
#include <QTest>

#include "app/core/services/documents/pdf_generation_service.h"
#include "app/data/models/achats/app_bon_commande.h"
#include "app/data/models/agenda/app_contrat.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/models/reference/app_devise.h"
#include "outils_pdf_essai.h"
#include "platform/pdf/document_pdf.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"
#include "serveur_images_essai.h"
#include "tests/platform/attente_erreur.h"

namespace
{

using Service = PdfGenerationService;

// Early enough in the month and the day for zero padding to show: 05/03/2024 and 07:04.
const QDateTime cinqMars = QDateTime(QDate(2024, 3, 5), QTime(7, 4));

// Both display flags are off to test the documents against them. The contract shows its logo all
// the same, and the sales terms still close the contract and the receipt, while the supplier order
// never prints them.
AppInfosFacturation infosCompletes()
{
    AppInfosFacturation infos;
    infos.adresse = "Marché central, Douala";
    infos.telephoneContact = "+237 699 00 00 00";
    infos.emailContact = "contact@awa.cm";
    infos.conditionsVente = "Ni repris ni échangé";
    infos.affichageFacture.conditionsVente = false;
    infos.affichageFacture.logo = false;
    return infos;
}

// Two lines, 3 x 2000 = 6000 and 1.5 x 1000 = 1500, for a total of 7500. The total is given and
// not computed here, so changing a line means redoing the sum by hand. The fractional quantity is
// there to check how decimals are printed.
AppBonCommande commande(const QString& statut)
{
    AppBonCommande bc;
    bc.numeroBc = "BC-2024-0009";
    bc.statut = statut;
    bc.totalEnc = Nombre(7500);
    bc.lignes = {AppLigneBonCommande{"a1", "Ciment", Nombre(3), Nombre(2000), Nombre(6000)},
                 AppLigneBonCommande{"a2", "Sable", Nombre(1.5), Nombre(1000), Nombre(1500)}};
    bc.dateCreation = cinqMars;
    return bc;
}

// prix chooses between the order with prices and the one without. The supplier's contact details
// are filled in by default, so a test that wants one missing has to say so.
QList<PageMiseEnPage> pagesCommande(bool prix,
                                    const AppBonCommande& bc,
                                    std::optional<QString> contact = QString("Jean"),
                                    std::optional<QString> telephone = QString("+237 611"),
                                    std::optional<QString> email = QString("jean@fourni.cm"),
                                    const QString& nom = "Fourni SA")
{
    return attendre(Service::_construireBcFournisseur(prix, bc, contact, deviseFcfa(), email,
                                                      infosCompletes(), "Boutique Awa", nom, telephone))
        .miseEnPage();
}

// Leaves the signature level, image and date unset; each test adds the ones it needs, which decide
// the lines printed in the signatory's box.
AppSignataire signataire(const QString& type, const QString& nom, const QString& statut)
{
    AppSignataire s;
    s.type = type;
    s.nomAffiche = nom;
    s.statut = statut;
    return s;
}

QList<PageMiseEnPage> pagesContrat(const AppContrat& c, const AppInfosFacturation& infos)
{
    return attendre(Service::_construireContrat(c, infos, "Boutique Awa")).miseEnPage();
}

// solde is the debt left after the payment. It is passed as such and not worked out from the 4000
// repaid, so a test can try any balance.
QList<PageMiseEnPage>
pagesRecu(Nombre solde, std::optional<QDateTime> date = cinqMars, std::optional<QString> notes = std::nullopt)
{
    return attendre(Service::_construireRecuRemboursementCreance(
                        date, deviseFcfa(), infosCompletes(), "mobile_money", Nombre(4000), "Boutique Awa",
                        "Awa Ndiaye", notes, solde, QString("+237 600")))
        .miseEnPage();
}

} // namespace

class TestPdfCommandeContratRecu final : public QObject
{
    Q_OBJECT

private slots:
    void libellesDeStatut_data();
    void libellesDeStatut();
    void commandeAvecOuSansPrix();
    void commandeBrouillonAnnuleeConfirmee_data();
    void commandeBrouillonAnnuleeConfirmee();
    void commandeNumerosEtFournisseur();
    void contrat();
    void contratAncienneForme();
    void recu();
    void fichiers();

private:
    // Supplies two different pictures, /logo.png and /photo.jpg, so a contract can have a logo and
    // a signature from separate addresses.
    ServeurImagesEssai m_images;
};

// EN COURS DE RÉCEPTION has a word and an accent that its code lacks, so known labels cannot come
// from capitals alone. An unknown code does fall back to its own text in capitals.
void TestPdfCommandeContratRecu::libellesDeStatut_data()
{
    QTest::addColumn<QString>("statut");
    QTest::addColumn<QString>("libelle");
    QTest::newRow("brouillon") << "brouillon"
                               << "BROUILLON";
    QTest::newRow("en cours de réception") << "en_cours_reception"
                                           << "EN COURS DE RÉCEPTION";
    QTest::newRow("réceptionné") << "receptionne_totalement"
                                 << "RÉCEPTIONNÉ TOTALEMENT";
    QTest::newRow("inconnu") << "perdu"
                             << "PERDU";
}

void TestPdfCommandeContratRecu::libellesDeStatut()
{
    QFETCH(QString, statut);
    QFETCH(QString, libelle);
    QCOMPARE(Service::_libelleStatutBcFournisseur(statut), libelle);
}

// The same order is laid out twice, without and with prices, to show that the choice affects both
// the columns and the total.
void TestPdfCommandeContratRecu::commandeAvecOuSansPrix()
{
    QList<PageMiseEnPage> pages = pagesCommande(false, commande("confirme"));
    QStringList m = motsPdf(pages);
    // Runs to the last text of the document: without prices, nothing follows the quantity of the
    // last line. A whole quantity prints as 3 and a fractional one as 1.5.
    QCOMPARE(m.mid(m.indexOf("Désignation")),
             (QStringList{"Désignation", "Qté", "Ciment", "3", "Sable", "1.5"}));
    QVERIFY(!m.contains("Total général"));

    pages = pagesCommande(true, commande("confirme"));
    m = motsPdf(pages);
    QCOMPARE(m.mid(m.indexOf("Désignation"), 4),
             (QStringList{"Désignation", "Qté", "Prix d'achat unitaire", "Total ligne"}));
    QVERIFY(m.contains("2 000 FCFA") && m.contains("6 000 FCFA"));
    // The left edges of the heading texts stand for the column edges. The shares add up to 7, so
    // Désignation spans 531.28 x 3 / 7 = 227.69, rounded to 228, and Qté 531.28 / 7 = 75.90,
    // rounded to 76. Rounding absorbs differences smaller than a point.
    const TextePlace designation = *textePdfTrouve(pages, "Désignation");
    const TextePlace qte = *textePdfTrouve(pages, "Qté");
    const TextePlace prix = *textePdfTrouve(pages, "Prix d'achat unitaire");
    // Relative widths 3, 1, 1.5, 1.5 of the 531-point column.
    QCOMPARE(qRound(qte.rect.left() - designation.rect.left()), qRound(531.28 * 3 / 7));
    QCOMPARE(qRound(prix.rect.left() - qte.rect.left()), qRound(531.28 / 7));
    QVERIFY(textePdfTrouve(pages, "Total général")->style.gras);
    // The total is the last thing on the page, so the sales terms in infosCompletes are not
    // printed here either.
    QCOMPARE(m.mid(m.indexOf("Total général")), (QStringList{"Total général", "7 500 FCFA"}));
}

// mentions counts how often the label stands as a text of its own. A draft or cancelled order
// shows it in a large frame as well as on its status line; a confirmed one has the status line
// alone.
void TestPdfCommandeContratRecu::commandeBrouillonAnnuleeConfirmee_data()
{
    QTest::addColumn<QString>("statut");
    QTest::addColumn<int>("mentions");
    QTest::addColumn<QString>("libelle");
    QTest::newRow("brouillon") << "brouillon" << 2 << "BROUILLON";
    QTest::newRow("annulé") << "annule" << 2 << "ANNULÉ";
    QTest::newRow("confirmé") << "confirme" << 1 << "CONFIRMÉ";
}

void TestPdfCommandeContratRecu::commandeBrouillonAnnuleeConfirmee()
{
    QFETCH(QString, statut);
    QFETCH(int, mentions);
    QFETCH(QString, libelle);
    const QList<PageMiseEnPage> pages = pagesCommande(true, commande(statut));
    QCOMPARE(motsPdf(pages).count(libelle), mentions);
    // The first occurrence tells the two cases apart by size: 26 points when the framed mention
    // comes ahead of the status line, 10 when there is just the status line.
    const TextePlace premier = *textePdfTrouve(pages, libelle);
    if (mentions == 2) {
        QCOMPARE(premier.style.taille, 26.0);
        QVERIFY(premier.style.gras);
        QCOMPARE(premier.style.couleur, QColor("#1E3A8A"));
        // A single box has to meet all the conditions: around the centre of the label, with the
        // right fill, border colour and border width. Several boxes meeting one each would not do.
        bool cadre = false;
        for (const BoitePlacee& b : boitesRemplies(pages))
            cadre = cadre || (b.rect.contains(premier.rect.center()) && b.fond == QColor("#F3F4F6") &&
                              b.bordure == QColor("#F2B705") && b.largeurBordure == 2);
        QVERIFY(cadre);
    } else {
        QCOMPARE(premier.style.taille, 10.0);
    }
}

void TestPdfCommandeContratRecu::commandeNumerosEtFournisseur()
{
    AppBonCommande bc = commande("en_cours_reception");
    // Without a final number the provisional one is printed, marked as such and followed by a
    // sentence that explains it.
    bc.numeroBc.clear();
    bc.numeroBcProvisoire = "PROV-0001";
    bc.notes = "  Livrer au dépôt  ";
    // Blanks, an empty string and no value are three ways of having no detail; the contact label
    // must not be left standing alone.
    QStringList m = motsPdf(pagesCommande(false, bc, QString("   "), QString(""), std::nullopt));
    QVERIFY(m.contains("EN COURS DE RÉCEPTION"));
    QVERIFY(dansLOrdre(m.join('\n'),
                       {"PROV-0001 (numéro provisoire)",
                        "Numéro provisoire : le numéro définitif sera attribué à la synchronisation.",
                        "Date de création : 05/03/2024", "Fournisseur", "Fourni SA", "Désignation"}));
    QVERIFY(!m.join(' ').contains("Contact : ") && !m.join(' ').contains("Tél : +237 611"));
    // Order notes are trimmed before printing, unlike those of the receipt, which keep their outer
    // spaces.
    QCOMPARE(m.mid(m.size() - 2), (QStringList{"Notes", "Livrer au dépôt"}));
    // No signature and no footer even with sales terms.
    QVERIFY(!m.contains("Ni repris ni échangé") && !m.contains("Signature"));

    // numeroBc is still empty from above, so the order now has neither number and a dash takes its
    // place.
    bc.numeroBcProvisoire.reset();
    bc.notes = "   ";
    m = motsPdf(pagesCommande(false, bc, std::nullopt, std::nullopt, std::nullopt, "Fournisseur"));
    QVERIFY(m.contains("—"));
    QVERIFY(!m.join(' ').contains("provisoire"));
    // The supplier is itself called Fournisseur here, so the word must appear twice: as the
    // heading and as the name.
    QCOMPARE(m.count("Fournisseur"), 2);
    QVERIFY(!m.contains("Notes"));
    // Counterpart of the first case: with the default details all three lines do appear, so their
    // absence there came from the arguments.
    m = motsPdf(pagesCommande(false, commande("confirme")));
    QVERIFY(m.contains("Contact : Jean") && m.contains("Tél : +237 611") && m.contains("jean@fourni.cm"));
}

// Three signatories cover three kinds of box: signed by PIN with an image, signed with neither,
// and still waiting.
void TestPdfCommandeContratRecu::contrat()
{
    AppContrat c;
    // Given in lower case with an accent and an apostrophe, to check that the title is put in
    // capitals correctly, ÉLAGAGE included.
    c.modeleNom = "contrat d'entretien élagage";
    c.contenu = "Le prestataire taille les arbres.";
    c.dateCreation = cinqMars;
    AppSignataire pin = signataire("client", "Awa Ndiaye", "signe");
    // Level 2 is what brings the PIN line. sansImage leaves the level unset and must not get that
    // line.
    pin.niveauSignature = 2;
    pin.signatureUrl = m_images.adresse("/logo.png");
    pin.dateSignature = cinqMars;
    AppSignataire sansImage = signataire("employe", "Paul", "signe");
    // Differs from the first signatory's date, so a date taken from the wrong signatory would be
    // noticed.
    sansImage.dateSignature = QDateTime(QDate(2024, 3, 6), QTime(9, 30));
    c.signataires = {pin, sansImage, signataire("client", "Marc", "en_attente")};
    AppInfosFacturation infos = infosCompletes();
    infos.logoUrl = m_images.adresse("/photo.jpg");
    const QList<PageMiseEnPage> pages = pagesContrat(c, infos);
    const QStringList m = motsPdf(pages);
    const TextePlace titre = *textePdfTrouve(pages, "CONTRAT D'ENTRETIEN ÉLAGAGE");
    QCOMPARE(titre.style.couleur, QColor(Qt::white));
    QCOMPARE(titre.style.taille, 16.0);
    QCOMPARE(fondSousTexte(pages, "CONTRAT D'ENTRETIEN ÉLAGAGE"), std::optional<QColor>(QColor("#1E3A8A")));
    QCOMPARE(textePdfTrouve(pages, "Boutique Awa")->style.couleur, QColor("#1E3A8A"));
    QVERIFY(!m.contains("Tél : +237 699 00 00 00"));
    // Checked to the end of the document. The word Signature stands with the image and is absent
    // for Paul, who signed without one; his type employe is printed as Collaborateur, and a
    // waiting signatory gets no date.
    QCOMPARE(m.mid(m.indexOf("Awa Ndiaye (Client)")),
             (QStringList{"Awa Ndiaye (Client)", "Signature validée par code PIN (authentification forte)",
                          "Signature", "Signé le 05/03/2024 à 07:04", "Paul (Collaborateur)",
                          "Signé le 06/03/2024 à 09:30", "Marc (Client)", "En attente de signature",
                          "Ni repris ni échangé"}));
    // Green is for a box that is signed, grey for one still waiting.
    QCOMPARE(fondSousTexte(pages, "Awa Ndiaye (Client)"), std::optional<QColor>(QColor("#DCFCE7")));
    QCOMPARE(fondSousTexte(pages, "Marc (Client)"), std::optional<QColor>(QColor("#F3F4F6")));
    // The logo whatever the display flag, and the PIN signatory's image between its PIN line and the next
    // box.
    QCOMPARE(pages.first().images.size(), 2);
    // The last image is the signature, since the logo at the top of the page is placed before it.
    const QRectF image = pages.first().images.last().rect;
    QVERIFY(image.top() >
            textePdfTrouve(pages, "Signature validée par code PIN (authentification forte)")->rect.bottom());
    QVERIFY(image.bottom() < textePdfTrouve(pages, "Paul (Collaborateur)")->rect.top());
}

// This map has no list of signatories: status, client, level and date sit on the contract itself.
// Parsing must turn them into one signatory, so that the layout handles a single form.
void TestPdfCommandeContratRecu::contratAncienneForme()
{
    const Carte d{{"modele_nom", "Bail"},  {"contenu", "Texte"},
                  {"statut", "signe"},     {"client_id", "cl1"},
                  {"niveau_signature", 2}, {"date_signature", Horodatage::depuisQDateTime(cinqMars)}};
    const AppContrat c = AppContrat::depuisFirestore("k1", d);
    QCOMPARE(c.signataires.size(), 1);
    QCOMPARE(c.signataires.first().personneId, QStringLiteral("cl1"));
    QVERIFY(c.signataires.first().estSigne() && c.signataires.first().estClient());
    const QStringList m = motsPdf(pagesContrat(c, {}));
    // The map holds the client's id but no name, so the box title is just the type with the space
    // that would follow a name.
    QCOMPARE(m.mid(m.indexOf(" (Client)")),
             (QStringList{" (Client)", "Signature validée par code PIN (authentification forte)",
                          "Signé le 05/03/2024 à 07:04"}));
    // A number where the status text belongs must make parsing fail, not fall back to a default.
    QVERIFY_THROWS_EXCEPTION(
        ErreurValeur, AppContrat::depuisFirestore("k2", Carte{{"signataires", Liste{Carte{{"statut", 3}}}}}));
}

void TestPdfCommandeContratRecu::recu()
{
    // The spaces around the note are expected in the output, hence the three blanks after the
    // colon in the text below.
    QList<PageMiseEnPage> pages = pagesRecu(Nombre(0), cinqMars, QString("  avance  "));
    QCOMPARE(pages.size(), 1);
    const QStringList m = motsPdf(pages);
    QCOMPARE(fondSousTexte(pages, "REÇU DE PAIEMENT"), std::optional<QColor>(QColor("#1E3A8A")));
    QCOMPARE(textePdfTrouve(pages, "4 000 FCFA")->style.couleur, QColor("#1E3A8A"));
    // Runs from the customer to the last text, so it fixes both the order of the lines and the
    // fact that the sales terms come last.
    QCOMPARE(m.mid(m.indexOf("Client")),
             (QStringList{"Client", "Awa Ndiaye", "+237 600", "Montant remboursé", "4 000 FCFA",
                          "Mode de paiement : Mobile Money", "Date : 05/03/2024 07:04", "Notes :   avance  ",
                          "Solde de créance restant : 0 FCFA", "Ni repris ni échangé"}));
    QCOMPARE(fondSousTexte(pages, "Solde de créance restant : 0 FCFA"),
             std::optional<QColor>(QColor("#DCFCE7")));

    // A balance below zero counts as settled, just like 0, and stays green. The missing date and
    // the blank note must each take their whole line away, label included.
    pages = pagesRecu(Nombre(-5), std::nullopt, QString("   "));
    QCOMPARE(fondSousTexte(pages, "Solde de créance restant : -5 FCFA"),
             std::optional<QColor>(QColor("#DCFCE7")));
    QVERIFY(!motsPdf(pages).join(' ').contains("Date : ") && !motsPdf(pages).join(' ').contains("Notes"));
    // The smallest whole debt already turns the box red, which places the limit between 0 and 1.
    pages = pagesRecu(Nombre(1));
    QCOMPARE(fondSousTexte(pages, "Solde de créance restant : 1 FCFA"),
             std::optional<QColor>(QColor("#FEE2E2")));
}

void TestPdfCommandeContratRecu::fichiers()
{
    AppInfosFacturation infos = infosCompletes();
    infos.logoUrl = m_images.adresse("/logo.png");
    AppBonCommande bc = commande("brouillon");
    // Adds 50 copies to the two lines, 52 in all, to push the table onto a second page. The total
    // is a separate field and stays at 7500.
    for (int i = 0; i < 50; ++i)
        bc.lignes.append(bc.lignes.first());
    const QByteArray pdfCommande =
        attendre(Service::genererBcFournisseur(true, bc, QString("Jean"), deviseFcfa(), std::nullopt, infos,
                                               "Boutique Awa", "Fourni SA", std::nullopt));
    QVERIFY(pagesFichierPdf(pdfCommande) >= 2);
    QVERIFY(
        dansLOrdre(texteFichierPdf(pdfCommande), {"BON DE COMMANDE FOURNISSEUR", "BROUILLON", "BC-2024-0009",
                                                  "Fournisseur", "Contact : Jean", "Total général"}));

    AppContrat c;
    c.modeleNom = "Contrat de service";
    c.contenu = "Texte du contrat.";
    // Signed, but with neither date nor level, in a contract without a creation date: generation
    // has to cope with all three missing.
    AppSignataire s = signataire("client", "Awa Ndiaye", "signe");
    s.signatureUrl = m_images.adresse("/logo.png");
    c.signataires = {s};
    const QByteArray pdfContrat = attendre(Service::genererContrat(c, infos, "Boutique Awa"));
    QVERIFY(dansLOrdre(texteFichierPdf(pdfContrat),
                       {"CONTRAT DE SERVICE", "Texte du contrat.", "Signataires", "Awa Ndiaye (Client)"}));

    // Also covers the other payment mode, especes printed as Espèces, and a balance that needs a
    // thousands separator.
    const QByteArray pdfRecu = attendre(Service::genererRecuRemboursementCreance(
        cinqMars, deviseFcfa(), infos, "especes", Nombre(4000), "Boutique Awa", "Awa Ndiaye", std::nullopt,
        Nombre(1000), std::nullopt));
    QCOMPARE(pagesFichierPdf(pdfRecu), 1);
    QVERIFY(dansLOrdre(texteFichierPdf(pdfRecu),
                       {"REÇU DE PAIEMENT", "Montant remboursé", "Mode de paiement : Espèces",
                        "Solde de créance restant : 1 000 FCFA"}));
    // Each document must use both the regular and the bold face and no other font. Sorting makes
    // the comparison independent of their order in the file.
    for (const QByteArray& pdf : {pdfCommande, pdfContrat, pdfRecu}) {
        QStringList polices = policesFichierPdf(pdf);
        polices.sort();
        QCOMPARE(polices, (QStringList{"Poppins-Bold", "Poppins-Regular"}));
    }
    enregistrerEcran("bon_commande_fournisseur", pdfCommande);
    enregistrerEcran("contrat", pdfContrat);
    enregistrerEcran("recu_remboursement", pdfRecu);
}

QTEST_MAIN(TestPdfCommandeContratRecu)
#include "test_pdf_commande_contrat_recu.moc"
