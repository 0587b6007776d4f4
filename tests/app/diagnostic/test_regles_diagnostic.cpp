/*
 * Checks the advice each diagnostic rule gives for a hand-made shop context, then how the service
 * selects, ranks and cuts that advice and rates the shop's health. A table row carries a function
 * that alters a quiet context; the test builds that context afresh, applies the function, runs the
 * rule or the service and compares the outcome. Qt Test runs a _data function before the test of
 * the same name, so the columns declared in one must match those fetched in the other. Many rows
 * sit right on or beside a limit, so moving a threshold breaks a named row.
 */
#include <cmath>
#include <functional>
#include <limits>

#include <QTest>

#include "app/domain/diagnostic/regle_diagnostic.h"
#include "app/domain/diagnostic/regles/texte_diagnostic.h"
#include "app/domain/diagnostic/service_diagnostic.h"

using Modification = std::function<void(ContexteDiagnostic&)>;

namespace
{
// NaN marks a row that leaves the impact unchecked. Zero could not serve, since R9 and R11 have
// rows expecting an impact of 0. NaN equals nothing, itself included, so it has to be detected
// with isnan.
const double sansImpact = std::numeric_limits<double>::quiet_NaN();
// A fixed local time from which the other dates are derived, so the results do not depend on the
// day the tests run.
const QDateTime maintenant(QDate(2025, 3, 15), QTime(12, 0));

// Day 15 of a 30-day month, a shop a year old, nothing that makes any rule fire.
ContexteDiagnostic contexteCalme()
{
    ContexteDiagnostic c;
    c.maintenant = maintenant;
    // A year of history keeps historiqueInsuffisant false, so an engine row gets past that check
    // unless it changes the date.
    c.dateCreationBoutique = maintenant.addYears(-1);
    // The day counts are set by hand, not derived from maintenant, as March has 31 days. With 15
    // of 30 the elapsed share is exactly one half, which keeps the expected figures round.
    c.jourDuMois = 15;
    c.joursDansMois = 30;
    return c;
}

// Finds a rule by code in the service's own list, so the tests run the registered objects. The
// result is a reference into that list, not a copy.
const ReglDiagnostic& regle(const QString& code)
{
    for (const auto& r : ServiceDiagnostic::regles()) {
        if (r->code() == code)
            return *r;
    }
    // qFatal ends the whole program, which is why no return follows: a mistyped code stops the run
    // instead of failing one row.
    qFatal("règle inconnue");
}

// The value is given directly and is not derived from the fixed quantity of 10.
ArticleDormant dormant(qint64 jours, double valeur)
{
    return {QStringLiteral("Riz"), jours, valeur, 10};
}

// The expiry date stays at maintenant whatever jours says, so lot(8, 1200) has 8 days left by its
// count but expires now by its date. The R6 rows hold because the rule goes by the count.
LotProchePeremption lot(qint64 jours, double valeur)
{
    return {QStringLiteral("a1"), QStringLiteral("Lait"), QStringLiteral("L1"), jours, valeur, maintenant, 4};
}

// The rate is not stored but comes from the two amounts: 3000 of discounts on a base of 20000
// gives 15 %.
CollaborateurTauxRemise collaborateur(const QString& nom, double remises, double base, int ventes)
{
    return {nom, remises, base, ventes};
}

// The titles of the advice, in order.
QStringList titres(const QList<ConseilDiagnostic>& conseils)
{
    // Order and repeats are kept, because the engine test compares the whole list and verifier
    // prints it when a rule should have been silent.
    QStringList t;
    for (const ConseilDiagnostic& c : conseils)
        t << c.titre;
    return t;
}
} // namespace

// Each rule as a table of contexts, then the engine's modes, order and health.
class TestReglesDiagnostic : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs private slots as tests and uses the _data ones as their tables. The helpers
    // further down are ordinary private functions so that they are not run as tests themselves.
    void arrondi_data();
    void arrondi();
    void r1_data();
    void r1() { verifier(QStringLiteral("R1")); }
    void r2_data();
    void r2() { verifier(QStringLiteral("R2")); }
    void r3_data();
    void r3() { verifier(QStringLiteral("R3")); }
    void r4_data();
    void r4() { verifier(QStringLiteral("R4")); }
    void r5_data();
    void r5() { verifier(QStringLiteral("R5")); }
    void r6_data();
    void r6() { verifier(QStringLiteral("R6")); }
    void r7_data();
    void r7() { verifier(QStringLiteral("R7")); }
    void r8_data();
    void r8() { verifier(QStringLiteral("R8")); }
    void r9_data();
    void r9() { verifier(QStringLiteral("R9")); }
    void r10_data();
    void r10() { verifier(QStringLiteral("R10")); }
    void r11_data();
    void r11() { verifier(QStringLiteral("R11")); }
    void auxiliaires();
    void moteur_data();
    void moteur();

private:
    // Has to be called before the first cas of a table, since Qt Test needs the columns before it
    // can add a row.
    static void colonnes();
    // The defaults describe a silent row, so a name and a function are enough for one. In a row
    // that fires, an empty title, an empty message or a NaN impact is simply not compared.
    static void cas(const char* nom,
                    Modification m,
                    int gravite = -1,
                    const QString& titre = {},
                    const QString& message = {},
                    double impact = sansImpact,
                    int nombre = -1);
    // A failed check returns from this function alone, which is enough because the slots do
    // nothing after calling it.
    void verifier(const QString& code);
};

void TestReglesDiagnostic::arrondi_data()
{
    QTest::addColumn<double>("valeur");
    QTest::addColumn<QString>("texte");
    // Halves round away from zero: 2.5 gives 3 where rounding to even would give 2, and -2.5 gives
    // -3 where adding 0.5 and taking the floor would give -2.
    QTest::newRow("2.5") << 2.5 << "3";
    QTest::newRow("-2.5") << -2.5 << "-3";
    QTest::newRow("0.5") << 0.5 << "1";
    QTest::newRow("1.5") << 1.5 << "2";
    // Large values are written out in full, with no thousands separator and no exponent.
    QTest::newRow("grand") << 1234567.4 << "1234567";
}

void TestReglesDiagnostic::arrondi()
{
    QFETCH(double, valeur);
    QFETCH(QString, texte);
    QCOMPARE(entierDiagnostic(valeur), texte);
}

void TestReglesDiagnostic::colonnes()
{
    // These six columns must keep the order in which cas streams its values, because a row is
    // filled by position.
    QTest::addColumn<Modification>("modification");
    QTest::addColumn<int>("gravite"); // -1: silent
    QTest::addColumn<QString>("titre");
    QTest::addColumn<QString>("message");
    QTest::addColumn<double>("impact");
    QTest::addColumn<int>("nombre"); // advice expected when more than one
}

void TestReglesDiagnostic::cas(const char* nom,
                               Modification m,
                               int gravite,
                               const QString& titre,
                               const QString& message,
                               double impact,
                               int nombre)
{
    // The parameter type has already turned the lambda into a Modification. Streaming a bare
    // lambda would not match the type of the column.
    QTest::newRow(nom) << m << gravite << titre << message << impact << nombre;
}

void TestReglesDiagnostic::verifier(const QString& code)
{
    QFETCH(Modification, modification);
    QFETCH(int, gravite);
    QFETCH(QString, titre);
    QFETCH(QString, message);
    QFETCH(double, impact);
    QFETCH(int, nombre);
    // Each row starts from a new context, so a change made by one row cannot reach the next.
    ContexteDiagnostic c = contexteCalme();
    modification(c);
    const QList<ConseilDiagnostic> conseils = regle(code).evaluer(c);
    if (gravite < 0) {
        // If the rule does fire, the failure text lists the titles it produced.
        QVERIFY2(conseils.isEmpty(), qPrintable(titres(conseils).join(QLatin1Char('|'))));
        return;
    }
    // The size is compared before front() is called, as front() on an empty list is undefined and
    // a mismatch returns here.
    QCOMPARE(conseils.size(), nombre < 0 ? 1 : nombre);
    // The details are compared on the first piece of advice. In a row that expects two, the second
    // one counts towards the size but its content is not examined.
    const ConseilDiagnostic& premier = conseils.front();
    QCOMPARE(static_cast<int>(premier.gravite), gravite);
    if (!titre.isEmpty())
        QCOMPARE(premier.titre, titre);
    if (!message.isEmpty())
        QCOMPARE(premier.message, message);
    if (!std::isnan(impact))
        QCOMPARE(premier.impact, impact);
}

// The severities are compared as int because the column also has to hold -1 for a silent rule;
// none of these values may therefore be negative.
constexpr int rouge = static_cast<int>(GraviteDiagnostic::rouge);
constexpr int orange = static_cast<int>(GraviteDiagnostic::orange);
constexpr int vert = static_cast<int>(GraviteDiagnostic::vert);

void TestReglesDiagnostic::r1_data()
{
    colonnes();
    // The row functions run after this function has returned, so the lambdas capture by copy; a
    // reference to chiffre or jour would dangle. By day 15 the shop should have sold 300000 * 15 /
    // 30 = 150000, the divisor of the ratios below.
    const auto ca = [](double chiffre, int jour = 15) {
        return [chiffre, jour](ContexteDiagnostic& c) {
            c.seuilEnc = 300000;
            c.caMoisEnc = chiffre;
            c.jourDuMois = jour;
        };
    };
    cas("ratio 0.9", ca(135000));
    // 120000 / 150000 is 0.8. The impact is the gap to the full monthly threshold, 300000 - 120000
    // = 180000, not the gap to the 150000 due by now.
    cas("ratio 0.8", ca(120000), orange, QStringLiteral("Retard sur le point de rentabilité"),
        QStringLiteral(
            "À ce stade du mois, tu es à 80 % de ce que tu devrais avoir vendu. Il te manque 180000 pour "
            "atteindre ton point de rentabilité."),
        180000);
    // The limit of 0.7 itself is still orange: 105000 / 150000 is 0.7, while 103500 / 150000 is
    // 0.69 and turns rouge.
    cas("ratio 0.7", ca(105000), orange);
    cas("ratio 0.69", ca(103500), rouge);
    // With no sales at all the ratio is 0, yet the rule stays silent this early in the month.
    cas("jour 6", ca(0, 6));
    // The figures alone would be the worst possible delay; the flag silences the rule whatever
    // they are.
    cas("seuil atteint", [ca](ContexteDiagnostic& c) {
        ca(0)(c);
        c.seuilAtteint = true;
    });
    // A threshold of 0 leaves no expected sales to divide by, so there is no advice.
    cas("seuil nul", [](ContexteDiagnostic& c) { c.seuilEnc = 0; });
}

void TestReglesDiagnostic::r2_data()
{
    colonnes();
    // The shop's margin rate is 30000 / 100000 = 30 %, and an article is a candidate below half of
    // it, 15 %. Riz has 10 %, Huile 5 % and Sucre 20 %.
    const auto mois = [](QList<ArticleClasseA> articles, QList<ArticlePerteMois> pertes = {}, int jour = 15) {
        return [articles, pertes, jour](ContexteDiagnostic& c) {
            c.caMoisEnc = 100000;
            c.margeTotaleEnc = 30000;
            c.articlesClasseA = articles;
            c.articlesEnPerte = pertes;
            c.jourDuMois = jour;
        };
    };
    const ArticleClasseA riz{QStringLiteral("a1"), QStringLiteral("Riz"), 50000, 5000, 50.4};
    const ArticleClasseA huile{QStringLiteral("a2"), QStringLiteral("Huile"), 20000, 1000, 20};
    const ArticleClasseA sucre{QStringLiteral("a3"), QStringLiteral("Sucre"), 20000, 4000, 20};
    // Sucre is filtered out, so the message names Riz, with its share of 50.4 rounded to 50. The
    // impact is the margin Riz lacks against the shop's rate: 50000 * (0.30 - 0.10) = 10000.
    cas("un candidat", mois({riz, sucre}), orange, QStringLiteral("Fort volume, faible marge"),
        QStringLiteral(
            "« Riz » représente 50 % de tes ventes mais seulement 10 % de ta marge. Revois son prix ou "
            "négocie avec ton fournisseur."),
        10000);
    // The impacts add up, 10000 + 5000 = 15000, and the message gives a count instead of a name.
    cas("deux candidats", mois({riz, huile}), orange, {},
        QStringLiteral(
            "2 articles représentent une grande part de tes ventes mais une marge très faible. Revois "
            "leurs prix ou négocie avec tes fournisseurs."),
        10000 + 20000 * (0.3 - 0.05));
    // Riz is also in the list of articles sold at a loss, which R3 reports, so R2 leaves it out.
    cas("aussi en perte", mois({riz}, {{QStringLiteral("a1"), QStringLiteral("Riz"), -10, 1}}));
    cas("jour 6", mois({riz}, {}, 6));
    cas("marge au-dessus de la moitié", mois({sucre}));
}

void TestReglesDiagnostic::r3_data()
{
    colonnes();
    const auto pertes = [](QList<ArticlePerteMois> articles) {
        return [articles](ContexteDiagnostic& c) { c.articlesEnPerte = articles; };
    };
    // The margin is a total for the month: -150 over 3 sales is a loss of 50 each. The impact is
    // that total with its sign reversed.
    const ArticlePerteMois savon{QStringLiteral("a1"), QStringLiteral("Savon"), -150, 3};
    cas("un article", pertes({savon}), rouge, QStringLiteral("Article vendu à perte"),
        QStringLiteral("Tu perds en moyenne 50 à chaque « Savon » vendu (3 ventes ce mois)."), 150);
    // The losses add up to 150 + 50.5 = 200.5. The impact keeps the half, while the message rounds
    // it to 201.
    cas("deux articles", pertes({savon, {QStringLiteral("a2"), QStringLiteral("Sel"), -50.5, 1}}), rouge,
        QStringLiteral("Articles vendus à perte"),
        QStringLiteral("Tu vends 2 articles à perte ce mois, pour une perte totale de 201."), 200.5);
    // A quantity of 0 must not become a divisor; the average shown is then the whole loss of 150.
    cas("quantité nulle", pertes({{QStringLiteral("a1"), QStringLiteral("Savon"), -150, 0}}), rouge, {},
        QStringLiteral("Tu perds en moyenne 150 à chaque « Savon » vendu (0 ventes ce mois)."));
    // A margin of exactly 0 is not a loss.
    cas("marge nulle", pertes({{QStringLiteral("a1"), QStringLiteral("Savon"), 0, 3}}));
}

void TestReglesDiagnostic::r4_data()
{
    colonnes();
    const auto charges = [](QString categorie, double montant, std::optional<double> moyenne,
                            double caPrecedent) {
        return [=](ContexteDiagnostic& c) {
            c.chargesParCategorie = {{categorie, montant, moyenne}};
            c.caMoisPrecedentEnc = caPrecedent;
        };
    };
    // Both limits are met exactly and both are inclusive: the rise of 200 is 20 % of the average
    // 1000, and 1 % of the previous month's 20000.
    cas("20 % et 1 % tout juste", charges(QStringLiteral("Loyer"), 1200, 1000, 20000), orange,
        QStringLiteral("Hausse des charges « Loyer »"),
        QStringLiteral("Tes charges « Loyer » ont augmenté de 20 % par rapport à ta moyenne (200 de plus)."),
        200);
    // 1 % of 20001 is 200.01, just above the rise of 200, so the rule stays silent although the
    // rise is still 20 %.
    cas("sous 1 % du mois précédent", charges(QStringLiteral("Loyer"), 1200, 1000, 20001));
    cas("sous 20 %", charges(QStringLiteral("Loyer"), 1199, 1000, 0));
    // With no sales in the previous month the 1 % condition blocks nothing and the 20 % rise
    // decides.
    cas("mois précédent nul", charges(QStringLiteral("Loyer"), 1200, 1000, 0), orange);
    cas("catégorie vide", charges(QString(), 1500, 1000, 0), orange,
        QStringLiteral("Hausse des charges «  »"),
        QStringLiteral("Tes charges «  » ont augmenté de 50 % par rapport à ta moyenne (500 de plus)."));
    // Without an average there is nothing to compare with, however large the amount.
    cas("sans moyenne", charges(QStringLiteral("Loyer"), 1500, std::nullopt, 0));
    cas(
        "une par catégorie",
        [](ContexteDiagnostic& c) {
            // Loyer rises by 500 and Transport by 200, while Eau falls from 100 to 10, hence two
            // pieces of advice.
            c.chargesParCategorie = {{QStringLiteral("Loyer"), 1500, 1000},
                                     {QStringLiteral("Eau"), 10, 100},
                                     {QStringLiteral("Transport"), 300, 100}};
        },
        orange, QStringLiteral("Hausse des charges « Loyer »"), {}, 500, 2);
}

void TestReglesDiagnostic::r5_data()
{
    colonnes();
    const auto dormants = [](QList<ArticleDormant> articles) {
        return [articles](ContexteDiagnostic& c) { c.articlesDormants = articles; };
    };
    // The message rounds the value to 5000, but the impact keeps 5000.4.
    cas("91 jours", dormants({dormant(91, 5000.4)}), orange, QStringLiteral("Stock dormant"),
        QStringLiteral(
            "5000 sont bloqués dans 1 articles sans sortie depuis plus de 90 jours. Pense à une promotion "
            "ou à un déstockage."),
        5000.4);
    // The article at 181 days turns the whole advice rouge, although it comes second and is worth
    // less. The amount covers both: 1000 + 500.
    cas("181 jours", dormants({dormant(95, 1000), dormant(181, 500)}), rouge, {},
        QStringLiteral(
            "1500 sont bloqués dans 2 articles sans sortie depuis plus de 90 jours. Pense à une promotion "
            "ou à un déstockage."));
    cas("aucun", dormants({}));
}

void TestReglesDiagnostic::r6_data()
{
    colonnes();
    const auto lots = [](QList<LotProchePeremption> l) {
        return [l](ContexteDiagnostic& c) { c.lotsProchesPeremption = l; };
    };
    cas("8 jours", lots({lot(8, 1200)}), orange, QStringLiteral("Lots proches de la péremption"),
        QStringLiteral("1 lots expirent bientôt (valeur 1200), dont 0 dans moins de 7 jours."), 1200);
    // One day fewer than the row above changes the colour: 7 days left is already rouge.
    cas("7 jours", lots({lot(7, 1200)}), rouge);
    // The lot that expired two days ago still counts among the urgent ones and makes the advice
    // rouge. The total of 300.5 is shown as 301.
    cas("périmé compté parmi les urgents", lots({lot(-2, 100), lot(20, 200.5)}), rouge, {},
        QStringLiteral("2 lots expirent bientôt (valeur 301), dont 1 dans moins de 7 jours."), 300.5);
}

void TestReglesDiagnostic::r7_data()
{
    colonnes();
    // The debt is expressed in days of sales, montant / ca30 * 30: 15000 against 30000 is 15 days.
    const auto creances = [](double montant, double ca30) {
        return [=](ContexteDiagnostic& c) {
            c.creancesEnc = montant;
            c.ca30JoursEnc = ca30;
        };
    };
    cas("15 jours", creances(15000, 30000));
    cas("30 jours", creances(30000, 30000), orange, QStringLiteral("Créances clients élevées"),
        QStringLiteral(
            "Tes clients te doivent 30000, soit l'équivalent de 30 jours de ventes. Relance en priorité "
            "les plus gros montants."),
        30000);
    // 100000 / 90000 * 30 is 33.3, shown as 33. It is rouge, whereas exactly 30 days is orange.
    cas("33 jours", creances(100000, 90000), rouge, {},
        QStringLiteral(
            "Tes clients te doivent 100000, soit l'équivalent de 33 jours de ventes. Relance en priorité "
            "les plus gros montants."),
        100000);
    // Without sales there is no daily amount to divide by, so even a debt of 100000 gives no
    // advice.
    cas("sans ventes", creances(100000, 0));
}

void TestReglesDiagnostic::r8_data()
{
    colonnes();
    // The shop's rate is 5 %.
    const auto equipe = [](QList<CollaborateurTauxRemise> collaborateurs, bool droit = true) {
        // The shop's totals are fixed and not summed from the collaborators, so adding one to a
        // row does not shift the reference rate.
        return [=](ContexteDiagnostic& c) {
            c.voirConseilsCollaborateurs = droit;
            c.collaborateurs = collaborateurs;
            c.remisesTotalesEnc = 5000;
            c.baseRemisesTotaleEnc = 100000;
        };
    };
    const CollaborateurTauxRemise binta = collaborateur(QStringLiteral("Binta"), 2000, 80000, 30);
    // Awa's 15 % is more than twice the shop's rate. The impact is what was granted above that
    // rate: 3000 - 5 % of 20000 = 2000.
    cas("un anormal", equipe({collaborateur(QStringLiteral("Awa"), 3000, 20000, 25), binta}), orange,
        QStringLiteral("Remises anormales"),
        QStringLiteral(
            "Le taux de remise de Awa (15 %) est nettement supérieur à la moyenne de la boutique (5 %). "
            "Vérifie que ces remises sont justifiées."),
        2000);
    // Eric has exactly 20 sales and counts, while 19 sales further down are too few. Each of the
    // two adds 2000 to the impact.
    cas("deux anormaux",
        equipe({collaborateur(QStringLiteral("Awa"), 3000, 20000, 25),
                collaborateur(QStringLiteral("Eric"), 3000, 20000, 20), binta}),
        orange, {},
        QStringLiteral("2 collaborateurs accordent nettement plus de remises que la moyenne de la boutique."),
        4000);
    // 2000 / 20000 is 10 %, exactly twice the shop's rate, and the limit is strict.
    cas("deux fois le taux tout juste",
        equipe({collaborateur(QStringLiteral("Awa"), 2000, 20000, 25), binta}));
    cas("19 ventes", equipe({collaborateur(QStringLiteral("Awa"), 3000, 20000, 19), binta}));
    // Binta has neither sales nor base and is not counted as active, which leaves Awa with no
    // colleague to be compared with.
    cas("un seul actif", equipe({collaborateur(QStringLiteral("Awa"), 3000, 20000, 25),
                                 collaborateur(QStringLiteral("Binta"), 0, 0, 0)}));
    // The same figures as the first row, silenced by the missing right alone.
    cas("sans le droit", equipe({collaborateur(QStringLiteral("Awa"), 3000, 20000, 25), binta}, false));
}

void TestReglesDiagnostic::r9_data()
{
    colonnes();
    // Day 15 of 30: half the month.
    const auto objectif = [](double pourcentage, double cible, double realise) {
        return [=](ContexteDiagnostic& c) {
            c.objectifsActifs = {
                {QStringLiteral("o1"), QStringLiteral("mensuel"), cible, realise, pourcentage}};
        };
    };
    // The delay is 50 - 35 = 15 points, the first value that fires. The impact is what remains to
    // be sold, 100000 - 35000.
    cas("écart de 15", objectif(35, 100000, 35000), orange, QStringLiteral("Objectif « mensuel » en retard"),
        QStringLiteral("Tu es à 35 % de ton objectif « mensuel » alors que 50 % du mois est passé."), 65000);
    cas("écart de 30", objectif(20, 100000, 20000), rouge);
    cas("écart de 14.9", objectif(35.1, 100000, 35100));
    // The percentage still shows a delay of 30 points, but the amount left would be 1000 - 2000 =
    // -1000, so the impact is held at 0.
    cas("déjà dépassé en montant", objectif(20, 1000, 2000), rouge, {}, {}, 0);
}

void TestReglesDiagnostic::r10_data()
{
    colonnes();
    // Sales of 100000 make the percentages easy to read: losses of 3000 are 3 %.
    const auto pertes = [](double valeur, int jour = 15) {
        return [=](ContexteDiagnostic& c) {
            c.caMoisEnc = 100000;
            c.pertesMois.valeurEnc = valeur;
            c.jourDuMois = jour;
        };
    };
    cas("1,5 %", pertes(1500));
    // Exactly 3 % is still orange, and 3.1 % is rouge.
    cas("3 %", pertes(3000), orange, QStringLiteral("Pertes élevées"),
        QStringLiteral(
            "Tes pertes (casse, péremption, écarts d'inventaire) représentent 3000 ce mois-ci, soit 3 % de "
            "tes ventes. La moyenne du commerce est d'environ 1,6 %."),
        3000);
    cas("3,1 %", pertes(3100), rouge);
    // 5 % would be rouge later in the month; on day 6 the rule does not speak yet.
    cas("jour 6", pertes(5000, 6));
}

void TestReglesDiagnostic::r11_data()
{
    colonnes();
    const auto ventes = [](double mois, double precedent) {
        return [=](ContexteDiagnostic& c) {
            c.caMoisEnc = mois;
            c.caMoisPrecedentEnc = precedent;
        };
    };
    // Sales have also doubled since the previous month, yet one piece of advice is expected:
    // reaching the threshold takes precedence over the progression.
    cas(
        "seuil atteint",
        [](ContexteDiagnostic& c) {
            c.seuilAtteint = true;
            c.dateSeuil = QDateTime(QDate(2025, 3, 7), QTime(9, 30));
            c.caMoisEnc = 200000;
            c.caMoisPrecedentEnc = 100000;
        },
        vert, QStringLiteral("Point de rentabilité atteint"),
        QStringLiteral("Bravo ! Point de rentabilité atteint le 07/03."), 0);
    // (110000 - 100000) / 100000 is 10 %, and the limit is inclusive.
    cas("10 % tout juste", ventes(110000, 100000), vert, QStringLiteral("Belle progression"),
        QStringLiteral("Bravo ! Tu vends 10 % de plus que le mois dernier à la même date."), 0);
    cas("9 %", ventes(109000, 100000));
    // A previous month of 0 gives no base for a percentage.
    cas("sans mois précédent", ventes(109000, 0));
}

void TestReglesDiagnostic::auxiliaires()
{
    // Both rates return 0 instead of dividing when their base is 0.
    QCOMPARE((ArticleClasseA{QStringLiteral("a"), {}, 0, 50, 0}).tauxMarge(), 0.0);
    QCOMPARE((ArticleClasseA{QStringLiteral("a"), {}, 200, 50, 0}).tauxMarge(), 0.25);
    QCOMPARE(collaborateur({}, 10, 0, 3).tauxRemise(), 0.0);
    ContexteDiagnostic c = contexteCalme();
    // One second short of 30 days is not enough history, but exactly 30 days is.
    c.dateCreationBoutique = maintenant.addDays(-30).addSecs(1);
    QVERIFY(c.historiqueInsuffisant());
    c.dateCreationBoutique = maintenant.addDays(-30);
    QVERIFY(!c.historiqueInsuffisant());
    QStringList codes;
    for (const auto& r : ServiceDiagnostic::regles())
        codes << r->code();
    // The order matters beyond this check, because the service settles ties by it. It is numeric,
    // with R10 after R9, and not the order of the codes as text.
    QCOMPARE(codes, (QStringList{"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "R10", "R11"}));
}

void TestReglesDiagnostic::moteur_data()
{
    QTest::addColumn<Modification>("modification");
    QTest::addColumn<int>("sante");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("titres");

    // What fires R3, R5, R6 and R7 (R7 only runs in the full mode).
    const auto tout = [](ContexteDiagnostic& c) {
        c.articlesEnPerte = {{QStringLiteral("a1"), QStringLiteral("Savon"), -150, 3}};
        c.articlesDormants = {dormant(91, 5000)};
        c.lotsProchesPeremption = {lot(8, 1200)};
        c.creancesEnc = 100000;
        c.ca30JoursEnc = 90000;
    };
    const QString perte = QStringLiteral("Article vendu à perte");
    const QString dormantTitre = QStringLiteral("Stock dormant");
    const QString lots = QStringLiteral("Lots proches de la péremption");
    const QString creances = QStringLiteral("Créances clients élevées");
    const int neutre = static_cast<int>(SanteTalvoMira::neutre);

    // The shop is 29 days and one hour old, so the history check wins even though a threshold is
    // set. The dormant stock advice is held back as well, unlike in the next two rows.
    QTest::newRow("29 jours d'historique") << Modification([tout](ContexteDiagnostic& c) {
        tout(c);
        c.seuilEnc = 1000;
        c.dateCreationBoutique = maintenant.addDays(-29).addSecs(-3600);
    }) << neutre << "Diagnostic disponible après 30 jours d'activité."
                                           << QStringList{perte, lots};
    // Exactly 30 days passes the history check, and the threshold left unset is what stops the
    // full diagnosis.
    QTest::newRow("30 jours sans seuil") << Modification([tout](ContexteDiagnostic& c) {
        tout(c);
        c.dateCreationBoutique = maintenant.addDays(-30);
    }) << neutre << "Renseigne tes charges pour activer le diagnostic."
                                         << QStringList{perte, dormantTitre, lots};
    // The threshold is known here, so the day of the month becomes the obstacle, with the same
    // limited advice as above.
    QTest::newRow("le 6 avec un seuil") << Modification([tout](ContexteDiagnostic& c) {
        tout(c);
        c.seuilEnc = 1000;
        c.jourDuMois = 6;
    }) << neutre << "Diagnostic disponible à partir du 7e jour du mois."
                                        << QStringList{perte, dormantTitre, lots};
    // Two obstacles at once: the missing threshold is reported rather than the early day.
    QTest::newRow("le 6 sans seuil") << Modification([](ContexteDiagnostic& c) { c.jourDuMois = 6; })
                                     << neutre << "Renseigne tes charges pour activer le diagnostic."
                                     << QStringList{};
    // A threshold of 0 counts as known, unlike an unset one, so the full diagnosis runs and the
    // health is vert.
    QTest::newRow("seuil nul") << Modification([](ContexteDiagnostic& c) {
        c.seuilEnc = 0;
        c.margeTotaleEnc = 100;
    }) << static_cast<int>(SanteTalvoMira::vert)
                               << "Ton argent va bien" << QStringList{};
    // Two rouge (R7 100000, R3 150), two orange (R5 5000, R6 1200), one vert (R11).
    QTest::newRow("cinq conseils") << Modification([tout](ContexteDiagnostic& c) {
        tout(c);
        c.seuilEnc = 1000;
        c.seuilAtteint = true;
        c.dateSeuil = maintenant;
    }) << static_cast<int>(SanteTalvoMira::vert)
                                   << "Ton argent va bien" << QStringList{creances, perte, dormantTitre};
    // Same severity and same impact of 1000: R5 comes before R6, although the context fills in the
    // lots first.
    QTest::newRow("égalité : ordre des règles") << Modification([](ContexteDiagnostic& c) {
        c.seuilEnc = 0;
        c.lotsProchesPeremption = {lot(8, 1000)};
        c.articlesDormants = {dormant(91, 1000)};
    }) << static_cast<int>(SanteTalvoMira::vert) << "Ton argent va bien"
                                                << QStringList{dormantTitre, lots};
    // Health uses the same ratio as R1, sales over the 150000 due by day 15, and changes colour at
    // the same points.
    const auto ratio = [](double ca) {
        return Modification([ca](ContexteDiagnostic& c) {
            c.seuilEnc = 300000;
            c.caMoisEnc = ca;
        });
    };
    QTest::newRow("santé 0.9") << ratio(135000) << static_cast<int>(SanteTalvoMira::vert)
                               << "Ton argent va bien" << QStringList{};
    QTest::newRow("santé 0.7") << ratio(105000) << static_cast<int>(SanteTalvoMira::orange)
                               << "Proche du seuil de rentabilité"
                               << QStringList{QStringLiteral("Retard sur le point de rentabilité")};
    QTest::newRow("santé 0.69") << ratio(103500) << static_cast<int>(SanteTalvoMira::rouge)
                                << "Attention aux pertes"
                                << QStringList{QStringLiteral("Retard sur le point de rentabilité")};
}

void TestReglesDiagnostic::moteur()
{
    QFETCH(Modification, modification);
    QFETCH(int, sante);
    QFETCH(QString, message);
    QFETCH(QStringList, titres);
    ContexteDiagnostic c = contexteCalme();
    modification(c);
    const ResultatDiagnostic r = ServiceDiagnostic().executer(c);
    QCOMPARE(static_cast<int>(r.sante), sante);
    QCOMPARE(r.message, message);
    // The leading :: is needed because QFETCH has declared a local variable titres that hides the
    // function.
    QCOMPARE(::titres(r.conseils), titres);
}

// The generated main creates no application object, as these tests need no event loop. The moc
// file is included because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestReglesDiagnostic)
#include "test_regles_diagnostic.moc"
