/*
 * Checks how user profiles, their nested records and employees are read from stored documents,
 * with one reader per kind of account. Documents are small Carte literals, so each test shows
 * which keys are read, which defaults apply and which wrong types are refused. Strictness differs
 * by record: owner, network, employee and client readers throw ErreurValeur on the bad fields
 * tried here, while pending invitations and dealer collaborators fall back or skip. The last part
 * covers the audience derived from a profile and the employee record with its permission map.
 */
#include <QTest>

#include "app/data/models/boutique/app_employe.h"
#include "app/data/models/session/app_user_profile.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

namespace
{

const QString uid = QStringLiteral("uid-42");
// Put into several documents and expected back unchanged in derniereInfoLue.
const Horodatage lu(1765000000, 500);

Valeur textes(const QStringList& l)
{
    Liste liste;
    for (const QString& t : l)
        liste.emplace_back(t);
    return Valeur(std::move(liste));
}

} // namespace

// The tests share only the two constants above. The _data slots supply rows, and each row runs the
// matching slot once.
class TestProfil final : public QObject
{
    Q_OBJECT

private slots:
    void administrateurSansRien();
    void proprietaire();
    void reseau();
    void reseauParDefaut();
    void employeEtInvitations();
    void invitationsEnAttente();
    void client();
    void collaborateurDealer();
    void collaborateurSansDocument();
    void champsMalTypes_data();
    void champsMalTypes();
    void audience_data();
    void audience();
    void employe();
    void employeMalType_data();
    void employeMalType();
};

void TestProfil::administrateurSansRien()
{
    const AppUserProfile p = AppUserProfile::administrateur(uid, AppTypeCompte::supraAdmin);
    QCOMPARE(p.uid, uid);
    QCOMPARE(p.typeCompte, AppTypeCompte::supraAdmin);
    // The expected profile is a default one with just these two fields set, so the comparison
    // fails if the function fills in something else that the equality covers.
    AppUserProfile attendu;
    attendu.uid = uid;
    attendu.typeCompte = AppTypeCompte::supraAdmin;
    QCOMPARE(p, attendu);
}

void TestProfil::proprietaire()
{
    // The claim inside the document must not change the account type: the profile stays an owner.
    const Carte doc{{"email", "a@b.cm"},
                    {"type_compte", "proprietaire"},
                    {"boutiques_ids", textes({"b1", "b2"})},
                    {"derniere_info_lue", lu},
                    {"custom_claims", Carte{{"supra_admin", true}}}};
    const AppUserProfile p = AppUserProfile::depuisProprietaire(uid, doc);
    QCOMPARE(p.typeCompte, AppTypeCompte::proprietaire);
    QCOMPARE(p.boutiquesIds, QStringList({"b1", "b2"}));
    QCOMPARE(p.derniereInfoLue, std::optional(lu));
    // Network fields stay unset for an owner, which differs from the "actif" default of the
    // network reader.
    QVERIFY(!p.statutReseau);

    // Missing fields are accepted and give an empty list and an unset timestamp; only a wrong type
    // throws, as champsMalTypes shows.
    const AppUserProfile sansBoutique = AppUserProfile::depuisProprietaire(uid, Carte{{"email", "a@b.cm"}});
    QVERIFY(sansBoutique.boutiquesIds.isEmpty());
    QVERIFY(!sansBoutique.derniereInfoLue);
}

void TestProfil::reseau()
{
    // position and type disagree on purpose: position wins, so positionReseau is "superdealer".
    const Carte doc{{"uid", uid},
                    {"statut", "suspendu"},
                    {"statut_cycle_vie", "dealer"},
                    {"position", "superdealer"},
                    {"type", "distributeur"},
                    {"contrat_dealer_requis", true},
                    {"contrat_dealer_version_acceptee", "V1.1 du 24/10/2026"},
                    {"derniere_info_lue", lu},
                    {"boutiques_ids", textes({"b9"})}};
    const AppUserProfile p = AppUserProfile::depuisReseau(uid, doc);
    QCOMPARE(p.uid, uid);
    QCOMPARE(p.typeCompte, AppTypeCompte::reseau);
    // The document does hold boutiques_ids, but the network reader leaves the list empty.
    QVERIFY(p.boutiquesIds.isEmpty());
    QCOMPARE(p.statutReseau, std::optional<QString>("suspendu"));
    QCOMPARE(p.statutCycleVie, std::optional<QString>("dealer"));
    QCOMPARE(p.positionReseau, std::optional<QString>("superdealer"));
    QCOMPARE(p.contratDealerRequis, std::optional(true));
    QCOMPARE(p.versionContratDealerAcceptee, std::optional<QString>("V1.1 du 24/10/2026"));
    QCOMPARE(p.derniereInfoLue, std::optional(lu));
}

void TestProfil::reseauParDefaut()
{
    const AppUserProfile p = AppUserProfile::depuisReseau(uid, Carte{{"type", "distributeur"}});
    // A missing statut counts as "actif".
    QCOMPARE(p.statutReseau, std::optional<QString>("actif"));
    // Without a position, the value of type is used in its place.
    QCOMPARE(p.positionReseau, std::optional<QString>("distributeur"));
    QVERIFY(!p.statutCycleVie);
    // Unset is kept apart from false: the profile can tell a document that says nothing from one
    // that says no.
    QVERIFY(!p.contratDealerRequis);
    QVERIFY(!p.versionContratDealerAcceptee);
    QVERIFY(!p.derniereInfoLue);
}

void TestProfil::employeEtInvitations()
{
    const Horodatage expire(1766000000, 0);
    const Carte doc{{"uid", uid},
                    {"nom", "Awa"},
                    {"boutiques_ids", textes({"b1", "b2", "b3"})},
                    {"derniere_info_lue", lu},
                    {"invitations_en_attente", Liste{Valeur(Carte{{"invitation_id", "inv1"},
                                                                  {"boutique_id", "b7"},
                                                                  {"boutique_nom_enc", "Chez Awa"},
                                                                  {"expire_le", expire}})}}};
    // The employee reader also takes in the pending invitations, through the list reader tested on
    // its own below.
    const AppUserProfile p = AppUserProfile::depuisEmploye(uid, doc);
    QCOMPARE(p.typeCompte, AppTypeCompte::employe);
    QCOMPARE(p.boutiquesIds, QStringList({"b1", "b2", "b3"}));
    QCOMPARE(p.derniereInfoLue, std::optional(lu));
    QCOMPARE(p.invitationsEnAttente.size(), 1);
    QCOMPARE(p.invitationsEnAttente[0].invitationId, QStringLiteral("inv1"));
    QCOMPARE(p.invitationsEnAttente[0].boutiqueNom, QStringLiteral("Chez Awa"));
    // expireLe holds the converted date, not the Horodatage, so the expected side goes through the
    // same conversion.
    QCOMPARE(p.invitationsEnAttente[0].expireLe, std::optional(expire.versQDateTimeLocale()));
}

void TestProfil::invitationsEnAttente()
{
    // A marker that is not a list gives an empty result instead of an exception, as does a null
    // one.
    QVERIFY(AppInvitationEnAttente::listeDepuisMarqueur(Valeur("inv1")).isEmpty());
    QVERIFY(AppInvitationEnAttente::listeDepuisMarqueur(Valeur()).isEmpty());

    // Of these six entries the first four are dropped: one is not a map, and the others have an id
    // that is missing, empty or not a text. One bad entry does not lose the rest.
    const Liste entrees{
        Valeur("pas une carte"),
        Valeur(Carte{{"boutique_nom_enc", "Sans id"}}),
        Valeur(Carte{{"invitation_id", ""}}),
        Valeur(Carte{{"invitation_id", 12}}),
        Valeur(Carte{{"invitation_id", "b"}, {"expire_le", "2026-12-31T00:00:00Z"}}),
        Valeur(Carte{{"invitation_id", "a"}, {"boutique_nom_enc", 7}}),
    };
    const QList<AppInvitationEnAttente> l = AppInvitationEnAttente::listeDepuisMarqueur(Valeur(entrees));
    QCOMPARE(l.size(), 2);
    // The stored order is kept: "b" stays before "a".
    QCOMPARE(l[0].invitationId, QStringLiteral("b"));
    QCOMPARE(l[0].boutiqueNom, QString());
    // A date given as text is not parsed; it leaves the expiry unset and the invitation is still
    // kept.
    QVERIFY(!l[0].expireLe);
    QCOMPARE(l[1].invitationId, QStringLiteral("a"));
    // The name is read more loosely than the id: the number 7 becomes the text "7", while an id of
    // 12 drops its entry.
    QCOMPARE(l[1].boutiqueNom, QStringLiteral("7"));
}

void TestProfil::client()
{
    const Carte doc{{"fiches_liees", Liste{Valeur(Carte{{"boutique_id", "b2"}, {"client_id", "c1"}}),
                                           Valeur(Carte{{"boutique_id", "b1"}})}}};
    const AppUserProfile p = AppUserProfile::depuisCompteClient(uid, doc);
    QCOMPARE(p.typeCompte, AppTypeCompte::client);
    // A client has no list of shops in the document: the ids are taken from the linked records, in
    // their order.
    QCOMPARE(p.boutiquesIds, QStringList({"b2", "b1"}));
    // A record without client_id is kept, with an empty text for it.
    QCOMPARE(p.fichesLiees, (QList<AppFicheClientLiee>{{QStringLiteral("b2"), QStringLiteral("c1")},
                                                       {QStringLiteral("b1"), QString()}}));
    QVERIFY(!p.derniereInfoLue);

    QVERIFY(AppUserProfile::depuisCompteClient(uid, Carte{{"pin_hash", "x"}}).fichesLiees.isEmpty());
    // depuisMap takes an empty map without throwing, but depuisCompteClient refuses a record that
    // has no boutique_id, as a row of champsMalTypes shows.
    QCOMPARE(AppFicheClientLiee::depuisMap(Carte{}), (AppFicheClientLiee{}));
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppFicheClientLiee::depuisMap(Carte{{"client_id", 4}}));
}

void TestProfil::collaborateurDealer()
{
    const Horodatage creation(1765000000, 0);
    const Carte doc{{"nom", "Paul"},
                    {"email", "p@d.cm"},
                    {"telephone", " 690 00 00 00 "},
                    {"statut", "actif"},
                    {"enveloppe_restante_enc", 12.5},
                    {"total_distribue_enc", -2.5},
                    {"nb_operations", 4},
                    {"date_creation", creation},
                    {"derniere_distribution", "hier"},
                    {"dealer_id", "d1"}};
    // The document travels with its id in a pair, and that id becomes the id of the collaborator
    // record.
    const AppUserProfile p = AppUserProfile::collaborateur(uid, std::pair(uid, doc));
    QCOMPARE(p.typeCompte, AppTypeCompte::collaborateurDealer);
    // Must come before the dereference below: a failed check leaves the test, so an empty optional
    // is not read.
    QVERIFY(p.collaborateurDealer);
    const AppCollaborateurDealer& c = *p.collaborateurDealer;
    QCOMPARE(c.id, uid);
    QCOMPARE(c.nom, QStringLiteral("Paul"));
    // The outer spaces are kept: a number that is not blank is stored as it was written.
    QCOMPARE(c.telephone, std::optional<QString>(" 690 00 00 00 "));
    QVERIFY(c.estActif());
    // Amounts are rounded to whole numbers with halves going away from zero: 12.5 gives 13 and
    // -2.5 gives -3.
    QCOMPARE(c.enveloppeRestante, 13);
    QCOMPARE(c.totalDistribue, -3);
    QCOMPARE(c.nbOperations, 4);
    QCOMPARE(c.dateCreation, std::optional(creation.versQDateTimeLocale()));
    // The text "hier" is not a timestamp; here that leaves the date unset, whereas
    // derniere_info_lue throws for the owner.
    QVERIFY(!c.derniereDistribution);
}

void TestProfil::collaborateurSansDocument()
{
    // Without a document the account type is still set, and only the collaborator record is
    // missing.
    const AppUserProfile p = AppUserProfile::collaborateur(uid, std::nullopt);
    QCOMPARE(p.typeCompte, AppTypeCompte::collaborateurDealer);
    QVERIFY(!p.collaborateurDealer);

    const AppCollaborateurDealer vide = AppCollaborateurDealer::depuisFirestore(
        uid,
        Carte{
            {"telephone", "   "}, {"enveloppe_restante_enc", "12"}, {"nom", 5}, {"nb_operations", qQNaN()}});
    // A missing statut means "inactif" here, the opposite of the employee record, where it means
    // "actif".
    QCOMPARE(vide.statut, QStringLiteral("inactif"));
    QVERIFY(!vide.estActif());
    // A telephone made only of spaces counts as absent.
    QVERIFY(!vide.telephone);
    // The text "12" is not parsed as a number, so the amount falls back to 0; NaN gives 0 as well
    // for the count of operations.
    QCOMPARE(vide.enveloppeRestante, 0);
    QCOMPARE(vide.nbOperations, 0);
    // A number given as a name is turned into text, which the employee reader refuses.
    QCOMPARE(vide.nom, QStringLiteral("5"));
    QCOMPARE(vide.email, QString());
}

void TestProfil::champsMalTypes_data()
{
    QTest::addColumn<int>("source"); // 0 owner, 1 network actor, 2 employee, 3 client
    QTest::addColumn<Carte>("doc");
    // Each document has a single bad field and no other key, so the exception can only come from
    // that field.
    QTest::newRow("proprietaire, boutiques_ids texte") << 0 << Carte{{"boutiques_ids", "b1"}};
    QTest::newRow("proprietaire, boutiques_ids avec un nombre")
        << 0 << Carte{{"boutiques_ids", Liste{Valeur("b1"), Valeur(2)}}};
    QTest::newRow("proprietaire, derniere_info_lue texte") << 0 << Carte{{"derniere_info_lue", "hier"}};
    QTest::newRow("reseau, contrat_dealer_requis texte") << 1 << Carte{{"contrat_dealer_requis", "oui"}};
    QTest::newRow("reseau, statut nombre") << 1 << Carte{{"statut", 1}};
    QTest::newRow("reseau, derniere_info_lue nombre") << 1 << Carte{{"derniere_info_lue", 3}};
    // A map is refused as well, even with the shop ids as its keys: only a list of texts will do.
    QTest::newRow("employe, boutiques_ids carte") << 2 << Carte{{"boutiques_ids", Carte{{"b1", true}}}};
    QTest::newRow("client, fiches_liees texte") << 3 << Carte{{"fiches_liees", "b1"}};
    QTest::newRow("client, fiche sans boutique_id")
        << 3 << Carte{{"fiches_liees", Liste{Valeur(Carte{{"client_id", "c1"}})}}};
    QTest::newRow("client, fiche qui n'est pas une carte")
        << 3 << Carte{{"fiches_liees", Liste{Valeur("b1")}}};
}

void TestProfil::champsMalTypes()
{
    QFETCH(int, source);
    QFETCH(Carte, doc);
    // The number from the row picks the reader; 3 has no case of its own and goes to default.
    switch (source) {
    case 0:
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppUserProfile::depuisProprietaire(uid, doc));
        break;
    case 1:
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppUserProfile::depuisReseau(uid, doc));
        break;
    case 2:
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppUserProfile::depuisEmploye(uid, doc));
        break;
    default:
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppUserProfile::depuisCompteClient(uid, doc));
    }
}

void TestProfil::audience_data()
{
    // The account type travels as an int and is cast back in the test.
    QTest::addColumn<int>("type");
    QTest::addColumn<Carte>("reseau");    // network document, for the network type
    QTest::addColumn<QString>("attendu"); // "" = none

    QTest::newRow("proprietaire") << int(AppTypeCompte::proprietaire) << Carte{} << "boutique";
    QTest::newRow("employe") << int(AppTypeCompte::employe) << Carte{} << "boutique";
    QTest::newRow("client") << int(AppTypeCompte::client) << Carte{} << "";
    QTest::newRow("supra admin") << int(AppTypeCompte::supraAdmin) << Carte{} << "";
    QTest::newRow("collaborateur") << int(AppTypeCompte::collaborateurDealer) << Carte{} << "";
    const int r = int(AppTypeCompte::reseau);
    // No life-cycle status is given, and the position still counts as it does for a dealer.
    QTest::newRow("reseau sans cycle, superdealer")
        << r << Carte{{"position", "superdealer"}} << "superdealer";
    // The audience follows the same fallback as the profile: without a position, type decides.
    QTest::newRow("reseau dealer, distributeur par type")
        << r << Carte{{"statut_cycle_vie", "dealer"}, {"type", "distributeur"}} << "distributeur";
    // A position outside the known ones falls back to "dealer" instead of being passed through.
    QTest::newRow("reseau dealer, position hors liste")
        << r << Carte{{"statut_cycle_vie", "dealer"}, {"position", "parrain"}} << "dealer";
    QTest::newRow("reseau dealer, sans position") << r << Carte{} << "dealer";
    // The status wins over the position here: "dealer" is ignored and the audience is the status
    // itself.
    QTest::newRow("reseau preselectionne")
        << r << Carte{{"statut_cycle_vie", "preselectionne"}, {"position", "dealer"}} << "preselectionne";
    // A candidate has no audience, even with a position that would otherwise give one.
    QTest::newRow("reseau candidat") << r << Carte{{"statut_cycle_vie", "candidat"}, {"position", "dealer"}}
                                     << "";
}

void TestProfil::audience()
{
    QFETCH(int, type);
    QFETCH(Carte, reseau);
    QFETCH(QString, attendu);
    // The network profile is built for every row, then replaced when the row has another type.
    // This works because those rows carry an empty document, which the network reader accepts.
    AppUserProfile p = AppUserProfile::depuisReseau(uid, reseau);
    if (type != int(AppTypeCompte::reseau))
        p = AppUserProfile::administrateur(uid, static_cast<AppTypeCompte>(type));
    // An absent audience becomes "", the value that the rows use for none.
    QCOMPARE(p.audiencePublicCible().value_or(QString()), attendu);
}

void TestProfil::employe()
{
    const AppEmploye seulNom = AppEmploye::depuisFirestore(uid, Carte{{"nom", "Awa"}});
    QCOMPARE(seulNom.id, uid);
    QCOMPARE(seulNom.nom, QStringLiteral("Awa"));
    // Email and telephone default to an empty text, while matricule, adresse and roleLabel are
    // optional and stay unset.
    QCOMPARE(seulNom.email, QString());
    QCOMPARE(seulNom.telephone, QString());
    QCOMPARE(seulNom.statut, QStringLiteral("actif"));
    QVERIFY(seulNom.permissions.estVide());
    QVERIFY(!seulNom.matricule);
    QVERIFY(!seulNom.adresse);
    QVERIFY(!seulNom.roleLabel);
    QVERIFY(!seulNom.autoriseAutoGestion);

    // Holds a null matricule, which must read as unset, like a missing key. The stock module is
    // empty and must survive the reading.
    const Carte doc{
        {"nom", "Awa"},
        {"statut", "suspendu"},
        {"matricule", Valeur()},
        {"adresse", "Akwa"},
        {"role_label", "Vendeur, Acheteur"},
        {"autorise_auto_gestion", true},
        {"boutiques_ids", textes({"b1"})},
        {"permissions",
         Carte{{"caisse", Carte{{"creer_vente", true}, {"appliquer_remise", false}}}, {"stock", Carte{}}}}};
    const AppEmploye e = AppEmploye::depuisFirestore(uid, doc);
    QCOMPARE(e.statut, QStringLiteral("suspendu"));
    QVERIFY(!e.matricule);
    QCOMPARE(e.adresse, std::optional<QString>("Akwa"));
    QCOMPARE(e.roleLabel, std::optional<QString>("Vendeur, Acheteur"));
    QVERIFY(e.autoriseAutoGestion);
    QCOMPARE(e.permissions.cles(), QStringList({"caisse", "stock"}));
    // The stored order of the actions is kept; sorted by key, "appliquer_remise" would come first.
    QCOMPARE(e.permissions.valeur("caisse").carte().cles(), QStringList({"creer_vente", "appliquer_remise"}));
    QCOMPARE(e.permissions.valeur("caisse")["creer_vente"], Valeur(true));
}

void TestProfil::employeMalType_data()
{
    QTest::addColumn<Carte>("doc");
    QTest::newRow("nom nombre") << Carte{{"nom", 3}};
    // The number 1 is not taken as true: a permission must be a real boolean, so nothing is
    // granted by conversion.
    QTest::newRow("permission non booleenne")
        << Carte{{"permissions", Carte{{"caisse", Carte{{"creer_vente", 1}}}}}};
    QTest::newRow("module qui n'est pas une carte") << Carte{{"permissions", Carte{{"caisse", true}}}};
    // Even an empty list is refused, although it holds no permission: the type is checked, not
    // only the content.
    QTest::newRow("permissions liste") << Carte{{"permissions", Liste{}}};
    QTest::newRow("boutiques_ids texte") << Carte{{"boutiques_ids", "b1"}};
    QTest::newRow("auto gestion texte") << Carte{{"autorise_auto_gestion", "oui"}};
}

void TestProfil::employeMalType()
{
    QFETCH(Carte, doc);
    // One bad field makes the whole employee unreadable, rather than giving a record with that
    // field left at its default.
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppEmploye::depuisFirestore(uid, doc));
}

// No application object is needed, as these tests only handle values; the .moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_APPLESS_MAIN(TestProfil)
#include "test_profil.moc"
