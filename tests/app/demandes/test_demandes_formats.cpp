/*
 * Builds request records, lines and conversion elements in memory and compares what the
 * formatters, the map reader, the state predicates and calculerAvancement return with fixed French
 * texts. Two tests are driven by tables: the slot ending in _data fills the rows, and its namesake
 * runs once per row. The record tests start either from a loosely typed Carte passed to
 * depuisDonnee or from a default record whose status and conversion are changed step by step, so
 * the order of those steps matters. The progress tests pass lines, attached elements and optional
 * availability maps, then check the per-line statuses, the list of what remains and the totals. No
 * window or backend is involved.
 */
#include <QTest>

#include "app/core/utils/demandes/demande_avancement.h"
#include "app/core/utils/demandes/demande_formats.h"
#include "app/domain/entities/app_demande_catalogue.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

namespace
{

// Underscores in the expected texts stand for no-break spaces (U+00A0), which would look like
// ordinary spaces in the source. The argument is taken by value because replace edits it in place.
QString insecables(QString texte)
{
    return texte.replace(QLatin1Char('_'), QChar(0x00A0));
}

// The upper-cased article serves as the displayed name, so article "a" appears as « A » in the
// progress texts and an id shown by mistake would be noticed.
AppLigneDemande ligne(const QString& article, const QString& type, double quantite)
{
    return {article, article.toUpper(), type, 0, quantite};
}

// The id comes from the type alone, so several "rdv" elements share "e-rdv". The rows with 2, 3 or
// 4 appointments therefore also show that elements are counted one by one and not by distinct id.
AppElementConversion element(const QString& type, std::optional<QString> article = std::nullopt)
{
    return {type, QStringLiteral("e-") + type, std::move(article)};
}

} // namespace

// The request record's tolerant reading, the texts of the request screens and the processing progress.
class TestDemandesFormats final : public QObject
{
    Q_OBJECT

private slots:
    void nombreEtMontant_data();
    void nombreEtMontant();
    void ancienneteEtDate();
    void normalisation();
    void lectureTolerante();
    void etatsEtTransitions();
    void avancementServices_data();
    void avancementServices();
    void avancementProduitsEtAutres();
};

void TestDemandesFormats::nombreEtMontant_data()
{
    QTest::addColumn<double>("valeur");
    QTest::addColumn<QString>("attendu");
    // Two decimals at most, and trailing zeros go: 1234.50 is written with ",5".
    QTest::newRow("groupes") << 1234.5 << insecables(QStringLiteral("1_234,5"));
    QTest::newRow("millions") << 1234567.0 << insecables(QStringLiteral("1_234_567"));
    QTest::newRow("centimes") << 0.05 << QStringLiteral("0,05");
    // Rounding to two decimals comes before the zeros are dropped: 2.999 becomes 3.00, then "3".
    // The carry must reach the integer part, as it also does for 1.996.
    QTest::newRow("arrondi au-dessus") << 2.999 << QStringLiteral("3");
    QTest::newRow("arrondi au-dessus 2") << 1.996 << QStringLiteral("2");
    QTest::newRow("entier") << 7.0 << QStringLiteral("7");
    QTest::newRow("négatif") << -3.25 << QStringLiteral("-3,25");
    // The zero right after the comma has to stay, otherwise 2.05 would read as 2,5.
    QTest::newRow("zéro intérieur") << 2.05 << QStringLiteral("2,05");
    // 2.675 has no exact binary form and is stored slightly below that value, so rounding the
    // stored value strictly would give 2,67. The expected text follows the decimal number as
    // written.
    QTest::newRow("moitié décimale") << 2.675 << QStringLiteral("2,68");
    // The value rounds to zero, and the minus sign has to go with it: "-0" is not accepted.
    QTest::newRow("négatif nul") << -0.001 << QStringLiteral("0");
}

void TestDemandesFormats::nombreEtMontant()
{
    QFETCH(double, valeur);
    QFETCH(QString, attendu);
    QCOMPARE(DemandeFormats::nombre(valeur), attendu);
    // An empty currency gives the bare number, with no trailing space.
    QCOMPARE(DemandeFormats::montant(QString(), valeur), attendu);
    QCOMPARE(DemandeFormats::montant(QStringLiteral("XAF"), valeur),
             attendu + QChar(0x00A0) + QStringLiteral("XAF"));
}

void TestDemandesFormats::ancienneteEtDate()
{
    // A fixed "now" is passed to each call, so the expected ages do not depend on the machine's
    // clock.
    const QDateTime maintenant = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    // Returns the moment that many seconds before maintenant. A negative argument gives a moment
    // in the future.
    const auto il_y_a = [&](qint64 secondes) { return std::optional(maintenant.addSecs(-secondes)); };
    QCOMPARE(DemandeFormats::anciennete(il_y_a(59), maintenant), QStringLiteral("à l'instant"));
    // Ten seconds in the future, as with two clocks that disagree, still reads as just now and not
    // as a negative age.
    QCOMPARE(DemandeFormats::anciennete(il_y_a(-10), maintenant), QStringLiteral("à l'instant"));
    QCOMPARE(DemandeFormats::anciennete(il_y_a(59 * 60), maintenant), QStringLiteral("il y a 59 min"));
    // Ages are cut down, not rounded: 23 h 59 min stays at 23 h, and 49 h below is 2 days although
    // one hour is left over.
    QCOMPARE(DemandeFormats::anciennete(il_y_a(23 * 3600 + 59 * 60), maintenant),
             QStringLiteral("il y a 23 h"));
    QCOMPARE(DemandeFormats::anciennete(il_y_a(49 * 3600), maintenant), QStringLiteral("il y a 2 j"));
    QCOMPARE(DemandeFormats::anciennete(std::nullopt, maintenant), QString());
    QCOMPARE(DemandeFormats::dateHeure(QDateTime(QDate(2025, 3, 5), QTime(9, 7))),
             QStringLiteral("05/03/2025 à 09h07"));
}

void TestDemandesFormats::normalisation()
{
    QCOMPARE(DemandeFormats::normaliser(QStringLiteral("Éléonore")), QStringLiteral("eleonore"));
    // Lower-casing applies to the whole text, but accents are removed for some letters only. Ò
    // becomes ò and keeps its accent, and å and ì below stay too, while É, Ç, À, Ñ and ÿ lose
    // theirs. A search text must go through the same function to match.
    QCOMPARE(DemandeFormats::normaliser(QStringLiteral("Òscar")), QStringLiteral("òscar"));
    QCOMPARE(DemandeFormats::normaliser(QStringLiteral("ÇÀÑÿ åì")), QStringLiteral("cany åì"));
    QCOMPARE(DemandeFormats::chiffresSeulement(QStringLiteral("+237 6 99-00")), QStringLiteral("23769900"));
}

void TestDemandesFormats::lectureTolerante()
{
    // Nearly each entry has a wrong type, an empty text or a missing key, to show that reading
    // falls back field by field instead of rejecting the record. There is no "statut" key at all.
    const Carte donnees{
        {QStringLiteral("reference"), Valeur(QStringLiteral("AB12CD"))},
        {QStringLiteral("telephone"), Valeur(QString())},
        {QStringLiteral("email"), Valeur(QString())},
        {QStringLiteral("nom_visiteur"), Valeur(42)},
        {QStringLiteral("lignes"),
         Valeur(Liste{Valeur(QStringLiteral("pas une carte")),
                      Valeur(Carte{{QStringLiteral("nom"), Valeur(QStringLiteral("Coupe"))},
                                   {QStringLiteral("quantite"), Valeur(0.4)}}),
                      Valeur(Carte{{QStringLiteral("quantite"), Valeur(0.4)}}),
                      Valeur(Carte{{QStringLiteral("nom"), Valeur(QStringLiteral("Sans quantité"))}})})},
        {QStringLiteral("date_creation"), Valeur(qint64(1'700'000'000'123))},
        {QStringLiteral("date_heure_souhaitee"), Valeur(QStringLiteral("2025-03-05T09:07:00Z"))},
        {QStringLiteral("anonymisee_le"), Valeur(Horodatage::depuisMillisecondes(1'700'000'000'000))},
        {QStringLiteral("conversion"),
         Valeur(Carte{{QStringLiteral("elements"),
                       Valeur(Liste{Valeur(Carte{{QStringLiteral("type"), Valeur(QStringLiteral("rdv"))}}),
                                    Valeur(Carte{{QStringLiteral("type"), Valeur(QStringLiteral("rdv"))},
                                                 {QStringLiteral("id"), Valeur(QStringLiteral("r1"))},
                                                 {QStringLiteral("article_id"), Valeur(7)}})})},
                      {QStringLiteral("fiche_creee"), Valeur(QStringLiteral("true"))},
                      {QStringLiteral("client_id"), Valeur(QString())}})}};
    const AppDemandeCatalogue d = AppDemandeCatalogue::depuisDonnee(QStringLiteral("d1"), donnees);
    QCOMPARE(d.id, QStringLiteral("d1"));
    QCOMPARE(d.statut, QString());
    QCOMPARE(StatutDemande::libelle(d.statut), QString());
    QCOMPARE(d.nomVisiteur, QString());
    QCOMPARE(d.telephone, std::nullopt);
    QCOMPARE(d.email, std::nullopt);
    // Of the four list entries only the plain string is dropped. The three maps are kept even
    // where the name or the quantity is missing.
    QCOMPARE(d.lignes.size(), 3);
    QCOMPARE(d.lignes.at(2).quantite, 0.0);
    // The quantities are added before rounding: 0.4 + 0.4 + 0 = 0.8 gives 1. Rounding line by line
    // would give 0, or 2 if each were rounded up.
    QCOMPARE(d.nombreArticles(), 1);
    QCOMPARE(d.dateCreation->toMSecsSinceEpoch(), 1'700'000'000'123);
    // Dates are accepted as an integer of milliseconds or as a Horodatage, as the neighbouring
    // fields show. An ISO text is not parsed and leaves the date absent.
    QCOMPARE(d.dateHeureSouhaitee, std::nullopt);
    QVERIFY(d.estAnonymisee());
    QVERIFY(d.conversion);
    // The first element has no id and is dropped. The second is kept, although its numeric
    // article_id is unusable and reads as absent.
    QCOMPARE(d.conversion->elements.size(), 1);
    QCOMPARE(d.conversion->elements.at(0).articleId, std::nullopt);
    // The text "true" does not count as the boolean true.
    QVERIFY(!d.conversion->ficheCreee);
    QCOMPARE(d.conversion->clientId, std::nullopt);
    QVERIFY(!d.peutEtreAcceptee() && !d.peutEtreRefusee() && !d.noteModifiable());

    // When a whole section has the wrong type, the lines become an empty list and the conversion
    // becomes absent, which differs from a conversion that exists without elements.
    const AppDemandeCatalogue vide = AppDemandeCatalogue::depuisDonnee(
        QStringLiteral("d2"), Carte{{QStringLiteral("lignes"), Valeur(QStringLiteral("x"))},
                                    {QStringLiteral("conversion"), Valeur(3)}});
    QVERIFY(vide.lignes.isEmpty());
    QCOMPARE(vide.conversion, std::nullopt);
    QCOMPARE(vide.nombreArticles(), 0);
}

void TestDemandesFormats::etatsEtTransitions()
{
    AppDemandeCatalogue d;
    d.lignes = {ligne(QStringLiteral("a"), QStringLiteral("service"), 2.5)};
    // A total of 2.5 counts as 3 articles.
    QCOMPARE(d.nombreArticles(), 3);
    d.statut = StatutDemande::recue;
    QVERIFY(d.peutEtreAcceptee() && d.peutEtreRefusee() && d.noteModifiable() && !d.peutEtreConvertie());
    d.statut = StatutDemande::acceptee;
    QVERIFY(!d.peutEtreAcceptee() && d.peutEtreRefusee() && d.peutEtreConvertie());
    // A conversion without elements does not block refusal. The first attached element does, which
    // is what the next two steps separate.
    d.conversion = AppConversionDemande{};
    QVERIFY(d.peutEtreRefusee());
    d.conversion->elements.append(element(QStringLiteral("bc_client")));
    QVERIFY(d.aDesElementsRattaches() && !d.peutEtreRefusee());
    // The attached element from the previous step is still there, and a refused request can be
    // accepted again all the same.
    d.statut = StatutDemande::refusee;
    QVERIFY(d.peutEtreAcceptee() && d.noteModifiable());
    for (const QString& statut : {StatutDemande::convertie, StatutDemande::expiree}) {
        d.statut = statut;
        QVERIFY(!d.peutEtreAcceptee() && !d.peutEtreRefusee() && !d.noteModifiable());
    }
    // Relies on the loop above ending with the expired status.
    QVERIFY(d.estExpiree());
    QStringList libelles;
    // The comparison also fixes the order in which tous() gives the statuses.
    for (const QString& s : StatutDemande::tous())
        libelles << StatutDemande::libelle(s);
    QCOMPARE(libelles,
             (QStringList{QStringLiteral("Reçue"), QStringLiteral("Acceptée"), QStringLiteral("Refusée"),
                          QStringLiteral("Convertie"), QStringLiteral("Expirée")}));
}

void TestDemandesFormats::avancementServices_data()
{
    QTest::addColumn<double>("quantite");
    QTest::addColumn<int>("rdv");
    QTest::addColumn<bool>("indisponible");
    QTest::addColumn<int>("statut");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("reste");
    QTest::addColumn<int>("planifies");
    QTest::addColumn<int>("total");
    // The enum travels through the table as an int, and the test casts the computed status in the
    // same way before comparing.
    const auto s = [](StatutLigneDemande v) { return static_cast<int>(v); };
    // The participle follows the planned count, not the total: "planifié" for 1 of 3, "planifiés"
    // for 2 of 3 in the next row.
    QTest::newRow("un sur trois") << 3.0 << 1 << false << s(StatutLigneDemande::partiel)
                                  << QStringLiteral("1 rendez-vous planifié sur 3")
                                  << QStringLiteral("Service « A » : 1 sur 3 planifié") << 1 << 3;
    QTest::newRow("deux sur trois") << 3.0 << 2 << false << s(StatutLigneDemande::partiel)
                                    << QStringLiteral("2 rendez-vous planifiés sur 3")
                                    << QStringLiteral("Service « A » : 2 sur 3 planifiés") << 2 << 3;
    // Appointments beyond the need are not counted: 2 planned for a quantity of 1 gives 1 out of
    // 1. With a total of 1 the text also drops the figures.
    QTest::newRow("deux pour un") << 1.0 << 2 << false << s(StatutLigneDemande::fait)
                                  << QStringLiteral("Rendez-vous planifié") << QString() << 1 << 1;
    // The line's text shows the real number, 4, while the planned total is capped at 3, so a
    // surplus on one service cannot hide a shortage on another.
    QTest::newRow("quatre pour trois")
        << 3.0 << 4 << false << s(StatutLigneDemande::fait) << QStringLiteral("4 rendez-vous planifiés sur 3")
        << QString() << 3 << 3;
    // Half a unit still needs one whole appointment. In the next row 2.2 needs 3, so the need is
    // rounded up and not to the nearest.
    QTest::newRow("demi") << 0.5 << 0 << false << s(StatutLigneDemande::nonTraitee)
                          << QStringLiteral("Non traitée")
                          << QStringLiteral("Service « A » : 0 sur 1 planifié") << 0 << 1;
    QTest::newRow("2,2") << 2.2 << 3 << false << s(StatutLigneDemande::fait)
                         << QStringLiteral("3 rendez-vous planifiés sur 3") << QString() << 3 << 3;
    // An unavailable service still counts in the total and stays among what remains, with its own
    // wording.
    QTest::newRow("indisponible") << 1.0 << 0 << true << s(StatutLigneDemande::indisponible)
                                  << QStringLiteral("Non traitée (service indisponible)")
                                  << QStringLiteral("Service « A » : indisponible (0 sur 1 planifié)") << 0
                                  << 1;
}

void TestDemandesFormats::avancementServices()
{
    QFETCH(double, quantite);
    QFETCH(int, rdv);
    QFETCH(bool, indisponible);
    QList<AppElementConversion> elements{element(QStringLiteral("rdv"))}; // without article: covers nothing
    for (int i = 0; i < rdv; ++i)
        elements.append(element(QStringLiteral("rdv"), QStringLiteral("a")));
    // A false value marks the service as unavailable. The empty map has no entry for "a", and the
    // rows that use it expect the ordinary statuses, so a missing entry does not mean unavailable.
    const auto services = indisponible ? std::optional(QHash<QString, bool>{{QStringLiteral("a"), false}})
                                       : std::optional(QHash<QString, bool>{});
    const AvancementDemande a = calculerAvancement(
        std::nullopt, elements, {ligne(QStringLiteral("a"), QStringLiteral("service"), quantite)},
        std::nullopt, services);
    QVERIFY(a.aServices && !a.aProduits && !a.aClient);
    QTEST(static_cast<int>(a.lignes.at(0).statut), "statut");
    QTEST(a.lignes.at(0).texte, "texte");
    QFETCH(QString, reste);
    // An empty cell in the table means that nothing remains, hence an empty list and not a list
    // holding one empty text.
    QCOMPARE(a.restes, reste.isEmpty() ? QStringList() : QStringList{reste});
    QTEST(a.rdvPlanifies, "planifies");
    QTEST(a.totalRdv, "total");
}

void TestDemandesFormats::avancementProduitsEtAutres()
{
    // Two physical products and one line of a type that is neither product nor service. That last
    // line gets a status of its own and adds nothing to what remains.
    const QList<AppLigneDemande> lignes{ligne(QStringLiteral("a"), QStringLiteral("physique"), 1),
                                        ligne(QStringLiteral("b"), QStringLiteral("physique"), 2),
                                        ligne(QStringLiteral("c"), QStringLiteral("formation"), 1)};
    // Only "a" is known to be unavailable. "b" has no entry and stays simply untreated.
    const QHash<QString, bool> produits{{QStringLiteral("a"), false}};
    AvancementDemande a = calculerAvancement(QStringLiteral("client"), {}, lignes, produits);
    QVERIFY(a.aClient && a.aProduits && !a.aBc);
    // The unavailable product is named by itself, while the missing order is reported once for the
    // products as a whole.
    QCOMPARE(a.restes, (QStringList{QStringLiteral("Produit « A » : indisponible"),
                                    QStringLiteral("Produits : aucun bon de commande rattaché")}));
    QCOMPARE(a.lignes.at(0).statut, StatutLigneDemande::indisponible);
    QCOMPARE(a.lignes.at(0).texte, QStringLiteral("Produit indisponible"));
    QCOMPARE(a.lignes.at(1).statut, StatutLigneDemande::nonTraitee);
    QCOMPARE(a.lignes.at(2).statut, StatutLigneDemande::horsApplication);
    QCOMPARE(a.lignes.at(2).texte, QStringLiteral("Pas de traitement prévu dans l'application"));

    // One attached order settles the physical lines together, even the unavailable "a". The
    // element carries no article, unlike an appointment, which covers one service.
    a = calculerAvancement(QStringLiteral("client"), {element(QStringLiteral("bc_client"))}, lignes,
                           produits);
    QVERIFY(a.aBc && a.restes.isEmpty());
    QCOMPARE(a.lignes.at(0).statut, StatutLigneDemande::fait);
    QCOMPARE(a.lignes.at(1).texte, QStringLiteral("Bon de commande rattaché"));

    a = calculerAvancement(std::nullopt, {}, lignes);
    QCOMPARE(a.lignes.at(0).statut, StatutLigneDemande::nonTraitee); // no maps: never unavailable
    // Quantities use a decimal point, unlike DemandeFormats::nombre, which writes a comma.
    QCOMPARE(texteQuantite(2), QStringLiteral("2"));
    QCOMPARE(texteQuantite(1.5), QStringLiteral("1.5"));
}

QTEST_GUILESS_MAIN(TestDemandesFormats)
#include "test_demandes_formats.moc"
