/*
 * Checks how collaborator records, envelope history lines and search answers are read, how
 * failures are turned into user texts, and how credit moves from a dealer to a shop through a
 * collaborator. The first tests are pure conversions of maps built in place. The others each
 * create an environment, seed documents, and call the repository as whichever account the session
 * last signed in, so the order of sign-ins decides who is acting. Refusals are captured as
 * exceptions and compared by text and code, and the stored documents are then read back to show
 * what moved and what did not.
 */
#include <functional>

#include <QTest>

#include "app/core/repositories/reseau/collaborateur_dealer_repository.h"
#include "app/data/models/reseau/app_acteur_reseau.h"
#include "app/data/models/reseau/app_collaborateur_dealer.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/platform/attente_erreur.h"

namespace
{

// Full hours of one fixed day, in local time like the QDateTime values they are compared with, so
// the expected dates hold in whatever time zone the tests run.
Horodatage a(int heure)
{
    return Horodatage::depuisQDateTime(QDateTime(QDate(2026, 3, 2), QTime(heure, 0)));
}

} // namespace

// The collaborator records, the failure texts, and the repository's reads against the real backend.
class TestCollaborateurDealerRepository final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row,
    // so a new case is a new row and needs no new slot.
    void lectureDuDocument_data();
    void lectureDuDocument();
    void copieEtHistorique();
    void traduction_data();
    void traduction();
    void boutiquesDeLaRecherche();
    void listeTrieeEtTronquee();
    void historiqueDuDealer();
    void creationRefusee();
    void distributionUneSeuleFois();
    void dealerEtCollaborateurSuspendus();
    void enveloppeDuDealer();

private:
    // A dealer with that credit, signed in; its uid.
    QString nouveauDealer(SessionBackend& s, qint64 credit);
    // A collaborator created by the signed-in dealer with that envelope, then signed in; its uid.
    QString nouveauCollaborateur(SessionBackend& s, CollaborateurDealerRepository& depot, qint64 enveloppe);

    // Counts the collaborators made by nouveauCollaborateur. Qt Test runs all slots on one object,
    // so the count keeps growing from test to test and no e-mail is used twice; its current value
    // also gives back the address of the latest collaborator.
    int m_comptes = 0;
};

// Each row is a stored map followed by the three values expected from it. Missing or badly typed
// fields must fall back to a default: a missing status reads as "inactif", so a record without one
// never counts as active.
void TestCollaborateurDealerRepository::lectureDuDocument_data()
{
    QTest::addColumn<Carte>("donnees");
    QTest::addColumn<QString>("statut");
    QTest::addColumn<qint64>("enveloppe");
    QTest::addColumn<std::optional<QString>>("telephone");
    QTest::newRow("sans statut") << Carte{} << "inactif" << qint64(0) << std::optional<QString>();
    // Halves round away from zero, whatever the sign: 12.5 gives 13 here, and -2.5 gives -3 in the
    // next row. Rounding halves upwards would give -2 there.
    QTest::newRow("demi arrondi vers le haut") << Carte{{"statut", "actif"}, {"enveloppe_restante_enc", 12.5}}
                                               << "actif" << qint64(13) << std::optional<QString>();
    QTest::newRow("demi négatif") << Carte{{"enveloppe_restante_enc", -2.5}} << "inactif" << qint64(-3)
                                  << std::optional<QString>();
    // A number stored as text is not parsed: "500" counts as no amount and gives 0.
    QTest::newRow("texte") << Carte{{"enveloppe_restante_enc", "500"}} << "inactif" << qint64(0)
                           << std::optional<QString>();
    // A phone made of spaces counts as none, but one with content keeps its outer spaces: " 6 99 "
    // comes back unchanged in the next row. The trimming serves only to detect blankness. A phone
    // stored as a number is dropped, not converted.
    QTest::newRow("téléphone d'espaces")
        << Carte{{"telephone", "   "}} << "inactif" << qint64(0) << std::optional<QString>();
    QTest::newRow("téléphone entouré d'espaces")
        << Carte{{"telephone", " 6 99 "}} << "inactif" << qint64(0) << std::optional<QString>(" 6 99 ");
    QTest::newRow("téléphone nombre")
        << Carte{{"telephone", 699}} << "inactif" << qint64(0) << std::optional<QString>();
}

void TestCollaborateurDealerRepository::lectureDuDocument()
{
    QFETCH(Carte, donnees);
    QFETCH(QString, statut);
    QFETCH(qint64, enveloppe);
    QFETCH(std::optional<QString>, telephone);
    const AppCollaborateurDealer c = AppCollaborateurDealer::depuisFirestore(QStringLiteral("c1"), donnees);
    QCOMPARE(c.statut, statut);
    QCOMPARE(c.estActif(), statut == QLatin1String("actif"));
    QCOMPARE(c.enveloppeRestante, enveloppe);
    QCOMPARE(c.telephone, telephone);
}

void TestCollaborateurDealerRepository::copieEtHistorique()
{
    const AppCollaborateurDealer c = AppCollaborateurDealer::depuisFirestore(
        QStringLiteral("c1"), Carte{{"nom", "Awa"}, {"statut", "actif"}, {"enveloppe_restante_enc", 500}});
    // An argument left out or passed as nullopt keeps the current value, while 0 is a real value.
    // So copieAvec(nullopt, 0) empties the envelope and leaves the status at "actif", and a call
    // without arguments gives an equal copy.
    const AppCollaborateurDealer suspendu = c.copieAvec(QStringLiteral("inactif"));
    QCOMPARE(suspendu.statut, QStringLiteral("inactif"));
    QCOMPARE(suspendu.enveloppeRestante, 500);
    const AppCollaborateurDealer vide = c.copieAvec(std::nullopt, 0);
    QCOMPARE(vide.enveloppeRestante, 0);
    QCOMPARE(vide.statut, QStringLiteral("actif"));
    QCOMPARE(c.copieAvec(), c);

    // The two amounts fall back differently. An old value that is not a number becomes nullopt,
    // meaning there was none, whereas a missing new value becomes 0, as the second record shows.
    // Rounding is as for the envelope: 999.5 gives 1000.
    const AppLigneHistoriqueEnveloppe creation = AppLigneHistoriqueEnveloppe::depuisFirestore(
        QStringLiteral("h1"), Carte{{"type", "creation"},
                                    {"ancienne_valeur_enc", "?"},
                                    {"nouvelle_valeur_enc", 999.5},
                                    {"date", a(9)}});
    QCOMPARE(creation.ancienneValeur, std::nullopt);
    QCOMPARE(creation.nouvelleValeur, 1000);
    QCOMPARE(creation.date, std::optional(QDateTime(QDate(2026, 3, 2), QTime(9, 0))));
    const AppLigneHistoriqueEnveloppe vide2 =
        AppLigneHistoriqueEnveloppe::depuisFirestore(QStringLiteral("h2"), Carte{{"ancienne_valeur_enc", 7}});
    QCOMPARE(vide2.type, QString());
    QCOMPARE(vide2.ancienneValeur, std::optional<qint64>(7));
    QCOMPARE(vide2.nouvelleValeur, 0);
    QVERIFY(!vide2.date);
}

void TestCollaborateurDealerRepository::traduction_data()
{
    // Shown whenever the server's own message would not help the user. The code is then dropped
    // too, so callers that find a code know that the text came from the server.
    const QString generique =
        QStringLiteral("Connexion requise ou service momentanément indisponible. Réessayez.");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<std::optional<QString>>("codeNormalise");
    // Codes arrive in two spellings and are brought to one: "ALREADY_EXISTS" becomes
    // "already-exists", and the message loses its outer spaces.
    QTest::newRow("déjà existant en capitales") << "ALREADY_EXISTS"
                                                << "  Déjà traité.  "
                                                << "Déjà traité." << std::optional<QString>("already-exists");
    QTest::newRow("refus") << "permission-denied"
                           << "Réservé aux dealers actifs."
                           << "Réservé aux dealers actifs." << std::optional<QString>("permission-denied");
    // From here on each row ends in the generic text, even where the server sent a readable
    // message: service, transport, sign-in and unknown failures are not business refusals.
    QTest::newRow("indisponible") << "UNAVAILABLE"
                                  << "Le service dort." << generique << std::optional<QString>();
    QTest::newRow("http") << "http-502"
                          << "Bad Gateway" << generique << std::optional<QString>();
    QTest::newRow("non authentifié") << "unauthenticated"
                                     << "Connectez-vous." << generique << std::optional<QString>();
    QTest::newRow("délai") << "DEADLINE_EXCEEDED"
                           << "Trop long." << generique << std::optional<QString>();
    QTest::newRow("inconnu") << "unknown"
                             << "?" << generique << std::optional<QString>();
    // A business code with a blank message has nothing to show, so it too becomes the generic text
    // without a code.
    QTest::newRow("message vide") << "FAILED_PRECONDITION"
                                  << "   " << generique << std::optional<QString>();
}

void TestCollaborateurDealerRepository::traduction()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, texte);
    QFETCH(std::optional<QString>, codeNormalise);
    const CollaborateurDealerException e = CollaborateurDealerRepository::traduire(code, message);
    QCOMPARE(e.message(), texte);
    QCOMPARE(e.code(), codeNormalise);
}

void TestCollaborateurDealerRepository::boutiquesDeLaRecherche()
{
    // Six entries, three kept. "b2" has no name and takes its id instead; the name 12 is turned
    // into the text "12". The numeric id, the entry without an id and the bare text are skipped
    // without failing the rest, and the order of the answer is kept.
    const Carte reponse{{"resultats", Liste{Carte{{"id", "b1"}, {"nom", "Salon"}}, Carte{{"id", "b2"}},
                                            Carte{{"id", 3}, {"nom", "Numéro"}}, Carte{{"nom", "Sans id"}},
                                            "texte", Carte{{"id", "b4"}, {"nom", 12}}}}};
    QCOMPARE(CollaborateurDealerRepository::boutiquesDepuisReponse(reponse),
             (QList<AppBoutiqueRecherchee>{{QStringLiteral("b1"), QStringLiteral("Salon")},
                                           {QStringLiteral("b2"), QStringLiteral("b2")},
                                           {QStringLiteral("b4"), QStringLiteral("12")}}));
    // An answer whose "resultats" is not a list, or is absent, counts as no shops found and does
    // not throw.
    QVERIFY(CollaborateurDealerRepository::boutiquesDepuisReponse(Carte{{"resultats", "aucun"}}).isEmpty());
    QVERIFY(CollaborateurDealerRepository::boutiquesDepuisReponse(Carte{}).isEmpty());
}

// Newest first, undated last; the flag is set when the read returned its limit.
void TestCollaborateurDealerRepository::listeTrieeEtTronquee()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    const QString admin = s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    CollaborateurDealerRepository depot(s.kit().documents());
    // Seeded out of order on purpose, so the expected 10:00, 9:00, undated sequence can only come
    // from sorting. The d2 record is the latest of the four and would come first if the dealer
    // filter were lost. The undated one must still be listed.
    s.semer(QStringLiteral("collaborateurs_dealer/neuf"),
            Carte{{"dealer_id", "d1"}, {"date_creation", a(9)}});
    s.semer(QStringLiteral("collaborateurs_dealer/sans"), Carte{{"dealer_id", "d1"}, {"nom", "Sans date"}});
    s.semer(QStringLiteral("collaborateurs_dealer/dix"),
            Carte{{"dealer_id", "d1"}, {"date_creation", a(10)}});
    s.semer(QStringLiteral("collaborateurs_dealer/autre"),
            Carte{{"dealer_id", "d2"}, {"date_creation", a(11)}});
    const ListeCollaborateursDealer liste = attendre(depot.lister(QStringLiteral("d1")));
    QStringList ids;
    for (const AppCollaborateurDealer& c : liste.collaborateurs)
        ids << c.id;
    QCOMPARE(ids, (QStringList{"dix", "neuf", "sans"}));
    QVERIFY(!liste.tronquee);

    // Walks over the limit of 100 one record at a time. With 99 the flag is off. With exactly 100
    // it is on although nothing was left out, so it means "there may be more". With 101 the list
    // still holds 100.
    for (int i = 0; i < 99; ++i)
        s.semer(QStringLiteral("collaborateurs_dealer/n%1").arg(i), Carte{{"dealer_id", "d3"}});
    QCOMPARE(attendre(depot.lister(QStringLiteral("d3"))).tronquee, false);
    s.semer(QStringLiteral("collaborateurs_dealer/n99"), Carte{{"dealer_id", "d3"}});
    const ListeCollaborateursDealer pleine = attendre(depot.lister(QStringLiteral("d3")));
    QCOMPARE(pleine.collaborateurs.size(), 100);
    QVERIFY(pleine.tronquee);
    s.semer(QStringLiteral("collaborateurs_dealer/n100"), Carte{{"dealer_id", "d3"}});
    QCOMPARE(attendre(depot.lister(QStringLiteral("d3"))).collaborateurs.size(), 100);
}

// The dealer's lines only, newest first, 20 at most.
void TestCollaborateurDealerRepository::historiqueDuDealer()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    CollaborateurDealerRepository depot(s.kit().documents());
    const QString chemin = QStringLiteral("collaborateurs_dealer/c1/historique_enveloppe/");
    // Dates rise with i, so h21 is the newest. Keeping 20 of the 22 lines leaves h21 down to h2
    // and drops h1 and h0.
    for (int i = 0; i < 22; ++i)
        s.semer(chemin + QStringLiteral("h%1").arg(i), Carte{{"dealer_id", "d1"},
                                                             {"type", "ajout"},
                                                             {"nouvelle_valeur_enc", i},
                                                             {"date", Horodatage(1'000'000 + i, 0)}});
    // Newer than all the others but written for another dealer. If the limit were applied before
    // the dealer filter, this line would use up a place and only 19 would come back.
    s.semer(chemin + QStringLiteral("etranger"),
            Carte{{"dealer_id", "d2"}, {"type", "ajout"}, {"date", Horodatage(2'000'000, 0)}});
    const QList<AppLigneHistoriqueEnveloppe> lignes =
        attendre(depot.historique(QStringLiteral("c1"), QStringLiteral("d1")));
    QCOMPARE(lignes.size(), 20);
    QCOMPARE(lignes.front().id, QStringLiteral("h21"));
    QCOMPARE(lignes.back().id, QStringLiteral("h2"));
}

namespace
{

// The failure of the task, as the views see it.
CollaborateurDealerException echecDe(QCoro::Task<> tache)
{
    // Runs the task to its end and rethrows what it captured, so that the catch can pick out the
    // repository's own exception by type. Success, or an exception of another type, falls through
    // to the "aucun échec" value below; no expected text equals it, so the caller's comparison
    // fails and says why.
    const ErreurCapturee e = QCoro::waitFor(erreurDe(std::move(tache)));
    try {
        relancer(e);
    } catch (const CollaborateurDealerException& echec) {
        return echec;
    } catch (...) {
    }
    return CollaborateurDealerException(QStringLiteral("aucun échec"), QStringLiteral("aucun"));
}

// Drops the result so that tasks of different types all fit echecDe, which takes a task without
// one. The task is taken by value and lives in the coroutine frame until it is awaited; an
// exception passes through unchanged.
template <typename T> QCoro::Task<> sansResultat(QCoro::Task<T> tache)
{
    co_await std::move(tache);
}

Carte acteur(qint64 credit, const char* statut = "actif", const char* cycle = "dealer")
{
    // By default an active dealer. Seeding the same path again with this map is how the tests
    // change a dealer's status or credit halfway through. A null cycle leaves the life-cycle field
    // out altogether.
    Carte c{{"type", "dealer"}, {"statut", statut}, {"solde_credits_talvo_enc", credit}, {"wallet_enc", 0}};
    if (cycle)
        c.inserer(QStringLiteral("statut_cycle_vie"), Valeur(QString::fromLatin1(cycle)));
    return c;
}

Valeur credit(SessionBackend& s, const QString& compte)
{
    // A missing document or field gives an empty Valeur, which differs from Valeur(0), so a
    // balance that was never written cannot pass for a zero one.
    return s.lireStocke(compte).value_or(Carte()).valeur(QStringLiteral("solde_credits_talvo_enc"));
}

} // namespace

QString TestCollaborateurDealerRepository::nouveauDealer(SessionBackend& s, qint64 credit)
{
    // Signs the account in first, because its uid names the network document. On return the
    // session belongs to the new dealer, and whoever was signed in before no longer is.
    const QString uid = s.connecterNouveauCompte();
    s.semer(QStringLiteral("reseau/") + uid, acteur(credit));
    return uid;
}

QString TestCollaborateurDealerRepository::nouveauCollaborateur(SessionBackend& s,
                                                                CollaborateurDealerRepository& depot,
                                                                qint64 enveloppe)
{
    // The dealer must be the signed-in account when creer runs, since the collaborator is attached
    // to the caller. Only then does the session pass to the collaborator, ready to distribute; a
    // test that needs the dealer again has to sign it back in.
    const QString email = QStringLiteral("collab%1@exemple.com").arg(++m_comptes);
    const QString id = attendre(
        depot.creer({QStringLiteral("Awa"), email, QStringLiteral("secret9"), QString(), enveloppe, true}));
    attendre(s.kit().auth().connecter(email, QStringLiteral("secret9")));
    return id;
}

// The form's rules are checked again by the server; a caller that is no active dealer creates nothing.
void TestCollaborateurDealerRepository::creationRefusee()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    CollaborateurDealerRepository depot(s.kit().documents());
    const QString dealer = nouveauDealer(s, 0);
    // Valid but awkward: spaces around the name and the e-mail, a password made only of spaces, a
    // blank phone. Each refusal below starts from a copy of it, and the untouched version must be
    // accepted at the end.
    const NouveauCollaborateurDealer valide{QStringLiteral(" Awa "),
                                            QStringLiteral(" awa.k@exemple.com "),
                                            QStringLiteral("      "),
                                            QStringLiteral("   "),
                                            1000,
                                            true};
    struct Cas {
        const char* nom;
        std::function<void(NouveauCollaborateurDealer&)> changer;
        QString message;
    };
    // Lengths sit just past the stated bounds: 101 characters for a name of at most 100, then 5
    // and 129 for a password of 6 to 128. The long e-mail has 243 letters plus the 12 of
    // "@exemple.com", 255 in all.
    const QList<Cas> cas{
        {"nom trop long", [](auto& c) { c.nom = QString(101, QLatin1Char('a')); },
         QStringLiteral("Le nom doit contenir de 1 à 100 caractères.")},
        {"nom blanc", [](auto& c) { c.nom = QStringLiteral("   "); },
         QStringLiteral("Le nom doit contenir de 1 à 100 caractères.")},
        {"e-mail sans point", [](auto& c) { c.email = QStringLiteral("awa@exemple"); },
         QStringLiteral("Adresse e-mail invalide.")},
        {"e-mail trop long",
         [](auto& c) { c.email = QString(243, QLatin1Char('a')) + QStringLiteral("@exemple.com"); },
         QStringLiteral("Adresse e-mail invalide.")},
        {"mot de passe court", [](auto& c) { c.motDePasse = QStringLiteral("12345"); },
         QStringLiteral("Le mot de passe doit contenir de 6 à 128 caractères.")},
        {"mot de passe long", [](auto& c) { c.motDePasse = QString(129, QLatin1Char('x')); },
         QStringLiteral("Le mot de passe doit contenir de 6 à 128 caractères.")},
        {"enveloppe négative", [](auto& c) { c.enveloppeInitiale = -1; },
         QStringLiteral("L'enveloppe initiale doit être un nombre entier positif ou nul.")},
        {"données non expliquées", [](auto& c) { c.rgpdInforme = false; },
         QStringLiteral("Informez le collaborateur du traitement de ses données personnelles.")},
    };
    for (const Cas& c : cas) {
        // One field changes per case, so the refusal can come only from that field. QVERIFY2
        // prints the name of the case, which a plain comparison inside the loop would not.
        NouveauCollaborateurDealer refuse = valide;
        c.changer(refuse);
        const CollaborateurDealerException e = echecDe(sansResultat(depot.creer(refuse)));
        QVERIFY2(e.message() == c.message, c.nom);
        QCOMPARE(e.code(), std::optional<QString>("invalid-argument"));
    }
    // None of the refused calls may have left a record behind.
    QVERIFY(attendre(depot.lister(dealer)).collaborateurs.isEmpty());

    // Six spaces make a password; a blank phone is not sent.
    const QString id = attendre(depot.creer(valide));
    const Carte stocke = *s.lireStocke(QStringLiteral("collaborateurs_dealer/") + id);
    // Name and e-mail are stored without their outer spaces, the whole envelope is available at
    // the start, and the dealer is the account that made the call.
    QCOMPARE(stocke.valeur("nom"), Valeur("Awa"));
    QCOMPARE(stocke.valeur("email"), Valeur("awa.k@exemple.com"));
    QCOMPARE(stocke.valeur("telephone"), Valeur());
    QCOMPARE(stocke.valeur("statut"), Valeur("actif"));
    QCOMPARE(stocke.valeur("enveloppe_restante_enc"), Valeur(1000));
    QCOMPARE(stocke.valeur("dealer_id"), Valeur(dealer));
    // The same input a second time: the address now belongs to an account, so creation is refused
    // with a code of its own instead of returning the existing id.
    const CollaborateurDealerException pris = echecDe(sansResultat(depot.creer(valide)));
    QCOMPARE(pris.message(), QStringLiteral("Cette adresse e-mail a déjà un compte TALVO."));
    QCOMPARE(pris.code(), std::optional<QString>("already-exists"));

    // Both the status and the life cycle must be right: an inactive dealer is refused, and so is
    // an active "candidat". The e-mail is a fresh one so that the refusal cannot be about a taken
    // address.
    for (const Carte& nonDealer : {acteur(0, "inactif"), acteur(0, "actif", "candidat")}) {
        s.semer(QStringLiteral("reseau/") + dealer, nonDealer);
        NouveauCollaborateurDealer autre = valide;
        autre.email = QStringLiteral("autre@exemple.com");
        QCOMPARE(echecDe(sansResultat(depot.creer(autre))).message(),
                 QStringLiteral("Réservé aux dealers actifs."));
    }
    // This account has no network document at all, and is refused like an inactive dealer.
    s.connecterNouveauCompte();
    QCOMPARE(echecDe(sansResultat(depot.changerStatut(id, QStringLiteral("inactif")))).message(),
             QStringLiteral("Réservé aux dealers actifs."));
}

// Dealer credit to the shop once per key, the envelope going down; a repeat answers dejaTraite.
void TestCollaborateurDealerRepository::distributionUneSeuleFois()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    CollaborateurDealerRepository depot(s.kit().documents());
    // The credit and the envelope both start at 1000, so one distribution of 300 must bring each
    // of them to 700 and the shop to 300.
    const QString dealer = nouveauDealer(s, 1000);
    s.semer(QStringLiteral("boutiques/b1"), Carte{{"nom_enc", "Salon"}, {"solde_credits_talvo_enc", 0}});
    const QString collaborateur = nouveauCollaborateur(s, depot, 1000);
    const QString cle(32, QLatin1Char('K'));

    const ResultatDistributionCollaborateur premier = attendre(depot.distribuer("b1", cle, 300));
    QCOMPARE(premier.enveloppeRestante, 700);
    QVERIFY(!premier.dejaTraite);
    QCOMPARE(credit(s, "boutiques/b1"), Valeur(300));
    QCOMPARE(credit(s, "reseau/" + dealer), Valeur(700));
    const Carte moi = *s.lireStocke("collaborateurs_dealer/" + collaborateur);
    QCOMPARE(moi.valeur("enveloppe_restante_enc"), Valeur(700));
    QCOMPARE(moi.valeur("total_distribue_enc"), Valeur(300));
    QCOMPARE(moi.valeur("nb_operations"), Valeur(1));
    QVERIFY(moi.valeur("derniere_distribution").estHorodatage());

    // Same key, same shop, same amount: the answer repeats the 700 left and the shop stays at 300.
    // A client unsure whether its first call arrived can therefore send it again.
    const ResultatDistributionCollaborateur repete = attendre(depot.distribuer("b1", cle, 300));
    QCOMPARE(repete.enveloppeRestante, 700);
    QVERIFY(repete.dejaTraite);
    QCOMPARE(credit(s, "boutiques/b1"), Valeur(300));
    // A key is tied to its first values. Reusing it for 400 is an error and not a repeat,
    // otherwise the caller would believe that 400 had been paid.
    const CollaborateurDealerException autresValeurs =
        echecDe(sansResultat(depot.distribuer("b1", cle, 400)));
    QCOMPARE(autresValeurs.message(),
             QStringLiteral("Cette opération a déjà été traitée avec d'autres valeurs."));
    QCOMPARE(autresValeurs.code(), std::optional<QString>("already-exists"));
    // Each further refusal uses a key that has not been booked, so that it is judged on its own:
    // 800 is above the 700 left, then a key that is too short, then a shop that does not exist.
    QCOMPARE(echecDe(sansResultat(depot.distribuer("b1", QString(32, QLatin1Char('L')), 800))).message(),
             QStringLiteral("Montant supérieur à votre enveloppe restante (700)."));
    QCOMPARE(echecDe(sansResultat(depot.distribuer("b1", QStringLiteral("court"), 10))).message(),
             QStringLiteral("Clé d'idempotence invalide."));
    QCOMPARE(echecDe(sansResultat(depot.distribuer("inconnue", QString(32, QLatin1Char('M')), 10))).message(),
             QStringLiteral("Boutique introuvable."));

    // Lowers the dealer's credit to 100 while the envelope stays at 700. A distribution of 200
    // fits the envelope but not the credit, so the two limits are shown to be checked separately.
    s.semer("reseau/" + dealer, acteur(100));
    QCOMPARE(echecDe(sansResultat(depot.distribuer("b1", QString(32, QLatin1Char('N')), 200))).message(),
             QStringLiteral("Le solde de votre dealer est insuffisant pour cette distribution."));
    // After all the refusals the shop still has its 300 and the operation count is still 1:
    // neither the repeat nor a refused call is counted.
    QCOMPARE(credit(s, "boutiques/b1"), Valeur(300));
    QCOMPARE(s.lireStocke("collaborateurs_dealer/" + collaborateur)->valeur("nb_operations"), Valeur(1));
    // A distribution is no change of the envelope's history: only the creation line.
    QCOMPARE(attendre(depot.historique(collaborateur, dealer)).size(), 1);
}

// A deactivated dealer moves no credit through its collaborators; a suspended collaborator none either;
// a repeat of a booked key still answers dejaTraite.
void TestCollaborateurDealerRepository::dealerEtCollaborateurSuspendus()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    CollaborateurDealerRepository depot(s.kit().documents());
    const QString dealer = nouveauDealer(s, 1000);
    // The shop has no balance field here, so the first distribution has to treat a missing balance
    // as zero for 400 to be the result.
    s.semer(QStringLiteral("boutiques/b1"), Carte{{"nom_enc", "Salon"}});
    const QString collaborateur = nouveauCollaborateur(s, depot, 500);
    const QString cle(32, QLatin1Char('a'));
    attendre(depot.distribuer("b1", cle, 400));

    // The credit is written back as 600, which is 1000 less the 400 distributed, so only the
    // status changes and the unchanged balance checked below means something.
    s.semer("reseau/" + dealer, acteur(600, "inactif"));
    const CollaborateurDealerException inactif =
        echecDe(sansResultat(depot.distribuer("b1", QString(32, QLatin1Char('b')), 50)));
    QCOMPARE(inactif.message(), QStringLiteral("Votre dealer n'est plus actif : distribution impossible."));
    QCOMPARE(inactif.code(), std::optional<QString>("failed-precondition"));
    QCOMPARE(credit(s, "boutiques/b1"), Valeur(400));
    QCOMPARE(credit(s, "reseau/" + dealer), Valeur(600));
    // The envelope left (100) is below the repeated amount.
    QVERIFY(attendre(depot.distribuer("b1", cle, 400)).dejaTraite);

    // The dealer is made active again and signed in, since changerStatut is refused to a caller
    // who is not an active dealer.
    s.semer("reseau/" + dealer, acteur(600));
    s.connecter(dealer);
    QCOMPARE(attendre(depot.changerStatut(collaborateur, QStringLiteral("inactif"))),
             QStringLiteral("inactif"));
    // Signs in a second, perfectly active dealer, so the refusal that follows is about who the
    // collaborator belongs to and not about the caller's own status.
    const QString autreDealer = nouveauDealer(s, 0);
    const CollaborateurDealerException etranger =
        echecDe(sansResultat(depot.changerStatut(collaborateur, QStringLiteral("actif"))));
    QCOMPARE(etranger.message(), QStringLiteral("Ce collaborateur ne vous est pas rattaché."));
    QCOMPARE(etranger.code(), std::optional<QString>("permission-denied"));
    QVERIFY(attendre(depot.lister(autreDealer)).collaborateurs.isEmpty());

    // Back to the collaborator, whose address is rebuilt from m_comptes; creating the other dealer
    // did not advance that count. The dealer is active, and 50 fits both the envelope of 100 and
    // the credit of 600, so only the suspension can stop the call.
    attendre(s.kit().auth().connecter(QStringLiteral("collab%1@exemple.com").arg(m_comptes),
                                      QStringLiteral("secret9")));
    QCOMPARE(echecDe(sansResultat(depot.distribuer("b1", QString(32, QLatin1Char('c')), 50))).message(),
             QStringLiteral("Accès suspendu : contactez votre dealer."));
    QCOMPARE(credit(s, "boutiques/b1"), Valeur(400));
}

// The envelope is set or topped up by its dealer, each change a history line; the credit is not touched.
void TestCollaborateurDealerRepository::enveloppeDuDealer()
{
    EnvironnementBoutique env;
    SessionBackend& s = env.session();
    CollaborateurDealerRepository depot(s.kit().documents());
    // The credit of 50 is far below the envelopes of 500 and 1200 given here: an envelope is a
    // ceiling and reserves nothing, and the credit must still be 50 at the end.
    const QString dealer = nouveauDealer(s, 50);
    const QString collaborateur = nouveauCollaborateur(s, depot, 500);
    s.connecter(dealer);
    // Zero is a valid amount to set but not to add: "fixer" with 0 empties the envelope, while
    // "ajouter" with 0 is refused as it would change nothing.
    QCOMPARE(attendre(depot.modifierEnveloppe(collaborateur, QStringLiteral("fixer"), 0)), 0);
    QCOMPARE(
        echecDe(sansResultat(depot.modifierEnveloppe(collaborateur, QStringLiteral("ajouter"), 0))).message(),
        QStringLiteral("Montant invalide."));
    // Added to what is left, which is now 0, so the result is 1200 and not 1700.
    QCOMPARE(attendre(depot.modifierEnveloppe(collaborateur, QStringLiteral("ajouter"), 1200)), 1200);
    QCOMPARE(credit(s, "reseau/" + dealer), Valeur(50));

    // Three lines for three accepted changes, newest first: 0 to 1200, 500 to 0, and the creation
    // at 500. The refused addition left none. The creation has no old value, which keeps it apart
    // from a change that started at 0.
    const QList<AppLigneHistoriqueEnveloppe> lignes = attendre(depot.historique(collaborateur, dealer));
    QCOMPARE(lignes.size(), 3);
    QCOMPARE(lignes[0].type, QStringLiteral("ajout"));
    QCOMPARE(lignes[0].ancienneValeur, std::optional<qint64>(0));
    QCOMPARE(lignes[0].nouvelleValeur, 1200);
    QCOMPARE(lignes[1].type, QStringLiteral("remise_a_valeur"));
    QCOMPARE(lignes[1].ancienneValeur, std::optional<qint64>(500));
    QCOMPARE(lignes[1].nouvelleValeur, 0);
    QCOMPARE(lignes[2].type, QStringLiteral("creation"));
    QCOMPARE(lignes[2].ancienneValeur, std::nullopt);
    QCOMPARE(lignes[2].nouvelleValeur, 500);
    QVERIFY(lignes[2].date);

    const ListeCollaborateursDealer liste = attendre(depot.lister(dealer));
    QCOMPARE(liste.collaborateurs.size(), 1);
    // The list reads the same envelope as the last call returned, and the creation date is filled
    // in without the caller having sent one.
    QCOMPARE(liste.collaborateurs.front().enveloppeRestante, 1200);
    QVERIFY(liste.collaborateurs.front().dateCreation);
}

// No widget is used, so the variant without a graphical application is enough; it still provides
// the event loop that the awaited tasks run on.
QTEST_GUILESS_MAIN(TestCollaborateurDealerRepository)
#include "test_collaborateur_dealer_repository.moc"
