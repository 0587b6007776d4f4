/*
 * Runs Qt Test checks on how shop settings are read from stored values and written back. Most
 * tests build a Carte or Valeur by hand, pass it to a reader such as depuisValeur or
 * depuisFirestore, then compare fields or expect an ErreurValeur. Missing and null keys fall back
 * to defaults, while the handling of a wrong type depends on the field. The opening hours and
 * billing tests also write the object back and compare the result with the stored form. Each test
 * builds its own objects, so none depends on another having run first.
 */
#include <QTest>

#include "app/data/models/agenda/app_config_rdv_en_ligne.h"
#include "app/data/models/caisse/app_configs_caisse.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

// Qt Test calls the private slots by itself. A slot ending in _data fills a table, and the slot
// with the same name without the suffix then runs once per row, so the two names must stay in
// step. Because Q_OBJECT sits in a .cpp file, the moc output has to be included at the bottom.
class TestReglagesBoutique final : public QObject
{
    Q_OBJECT

private slots:
    void reglagesParDefaut();
    void cleManquantePrendSaValeurParDefaut();
    void strategieTransmiseTelleQuelle_data();
    void strategieTransmiseTelleQuelle();
    void mauvaisTypeEchoue_data();
    void mauvaisTypeEchoue();

    void horairesDuJour();
    void horairesAllerRetour();
    void heuresDuJour_data();
    void heuresDuJour();

    void infosFacturationParDefaut();
    void ensemblesAffichage();
    void couleurEtCachet_data();
    void couleurEtCachet();
    void ecritureDesInfos();
};

void TestReglagesBoutique::reglagesParDefaut()
{
    // A null Valeur is accepted and gives a complete default configuration. A non-null value that
    // is not a map is an error instead, as the "config_caisse texte" row shows.
    const AppConfigCaisse c = AppConfigCaisse::depuisValeur(Valeur());
    QCOMPARE(c.mode, QStringLiteral("libre"));
    // No default float means "not set", which is kept distinct from an amount of zero.
    QVERIFY(!c.fondDefautEnc);
    QCOMPARE(c.modeAnnulationClientDivers, QStringLiteral("remboursement_direct"));
    // Numbers are compared through their text, so the integer or decimal form counts: a default of
    // 0.0 would not match "0".
    QCOMPARE(c.seuilEcartCommentaire.texte(), QStringLiteral("0"));
    QCOMPARE(AppConfigStockSortie::depuisValeur(Valeur()).strategie, QStringLiteral("fefo"));
    const AppConfigIdentificationClient id = AppConfigIdentificationClient::depuisValeur(Valeur());
    QVERIFY(id.telephoneActive && id.qrActif && !id.carteActive);

    const AppConfigRdvEnLigne rdv = AppConfigRdvEnLigne::depuisValeur(Valeur());
    QVERIFY(rdv.choixEmployeClient && rdv.visibiliteCreneaux && rdv.validationCreneauObligatoire);
    QCOMPARE(rdv.delaiAnnulationClientHeures.texte(), QStringLiteral("24"));
    QVERIFY(rdv.horaires.memeHoraireTousJours);
    QCOMPARE(rdv.horaires.horaireDefaut.heureDebut, QStringLiteral("09:00"));
    QCOMPARE(rdv.horaires.horaireDefaut.heureFin, QStringLiteral("18:00"));
    QVERIFY(!rdv.horaires.horaireDefaut.ferme);
    QVERIFY(rdv.horaires.horairesParJour.isEmpty());

    const AppConfigImpression impression = AppConfigImpression::depuisValeur(Valeur());
    QCOMPARE(impression.typeImprimante, QStringLiteral("thermique_58"));
    QCOMPARE(impression.documentParDefaut, QStringLiteral("ticket"));
}

void TestReglagesBoutique::cleManquantePrendSaValeurParDefaut()
{
    // Defaults apply key by key. Storing one key must not disturb the others, so only mode differs
    // from the all-default case here.
    const AppConfigCaisse c = AppConfigCaisse::depuisValeur(Carte{{"mode", "session_employe"}});
    QCOMPARE(c.mode, QStringLiteral("session_employe"));
    QVERIFY(!c.fondDefautEnc);
    QCOMPARE(c.modeAnnulationClientDivers, QStringLiteral("remboursement_direct"));
    QVERIFY(!c.autoriserModificationPrixVente && c.afficherRemises && c.afficherCaseNonLivre);
    QVERIFY(c.bloquerDepassementPaiement && !c.autoriserSurplusVersAvoir);
    QCOMPARE(c.seuilEcartCommentaire.texte(), QStringLiteral("0"));
    QVERIFY(c.afficherChoixClient && c.afficherOptionImpression);

    // Numbers stay as stored; a null threshold is the default.
    const AppConfigCaisse stockee =
        AppConfigCaisse::depuisValeur(Carte{{"fond_defaut_enc", 10000}, {"seuil_ecart_commentaire", 150.0}});
    QCOMPARE(stockee.fondDefautEnc->texte(), QStringLiteral("10000"));
    QCOMPARE(stockee.seuilEcartCommentaire.texte(), QStringLiteral("150.0"));
    QCOMPARE(AppConfigCaisse::depuisValeur(Carte{{"seuil_ecart_commentaire", nullptr}})
                 .seuilEcartCommentaire.texte(),
             QStringLiteral("0"));

    // A null documentParDefaut reads like a missing one and gives "ticket", while the stored
    // printer type beside it is kept.
    const AppConfigImpression impression =
        AppConfigImpression::depuisValeur(Carte{{"type_imprimante", "thermique_80"},
                                                {"document_par_defaut", nullptr},
                                                {"imprimante_thermique_id", nullptr}});
    QCOMPARE(impression.typeImprimante, QStringLiteral("thermique_80"));
    QCOMPARE(impression.documentParDefaut, QStringLiteral("ticket"));
}

void TestReglagesBoutique::strategieTransmiseTelleQuelle_data()
{
    QTest::addColumn<Valeur>("stockee");
    QTest::addColumn<QString>("lue");
    QTest::newRow("manuel") << Valeur(Carte{{"strategie", "manuel"}}) << "manuel";
    // An unknown strategy is handed on unchanged, not rejected or replaced. Only the row without
    // the key gives "fefo".
    QTest::newRow("inconnue") << Valeur(Carte{{"strategie", "xyz"}}) << "xyz";
    QTest::newRow("absente") << Valeur(Carte{}) << "fefo";
}

void TestReglagesBoutique::strategieTransmiseTelleQuelle()
{
    QFETCH(Valeur, stockee);
    QFETCH(QString, lue);
    QCOMPARE(AppConfigStockSortie::depuisValeur(stockee).strategie, lue);
}

void TestReglagesBoutique::mauvaisTypeEchoue_data()
{
    // Selects the reader under test: 0 for AppConfigCaisse, 1 for AppConfigRdvEnLigne, 2 for
    // AppInfosFacturation and 3 for AppConfigImpression. The switch in the test body must agree
    // with these numbers.
    QTest::addColumn<int>("lecteur");
    QTest::addColumn<Valeur>("stockee");
    QTest::newRow("config_caisse texte") << 0 << Valeur("libre");
    QTest::newRow("mode nombre") << 0 << Valeur(Carte{{"mode", 3}});
    // Text that looks like a number is still text: "150" is refused, not converted.
    QTest::newRow("seuil texte") << 0 << Valeur(Carte{{"seuil_ecart_commentaire", "150"}});
    QTest::newRow("rdv booléen texte") << 1 << Valeur(Carte{{"visibilite_creneaux", "oui"}});
    QTest::newRow("horaires liste") << 1 << Valeur(Carte{{"horaires", Liste{}}});
    // The bad value sits three maps deep, so the error has to travel from the single day up
    // through the whole appointment configuration.
    QTest::newRow("jour texte") << 1
                                << Valeur(Carte{
                                       {"horaires", Carte{{"horaires_par_jour", Carte{{"lundi", "9-18"}}}}}});
    QTest::newRow("texte de facturation nombre") << 2 << Valeur(Carte{{"siret_nui", 12}});
    QTest::newRow("ensemble non table")
        << 2 << Valeur(Carte{{"affichage_elements", Carte{{"ticket", true}}}});
    // Display flags are strict about their type. By contrast, afficher_cachet accepts the text
    // "oui" without an error and reads it as false.
    QTest::newRow("drapeau texte") << 2
                                   << Valeur(Carte{{"affichage_elements",
                                                    Carte{{"facture", Carte{{"logo", "non"}}}}}});
    QTest::newRow("imprimante nombre") << 3 << Valeur(Carte{{"imprimante_thermique_nom", 1}});
}

void TestReglagesBoutique::mauvaisTypeEchoue()
{
    QFETCH(int, lecteur);
    QFETCH(Valeur, stockee);
    // Any number other than 0, 1 or 2 lands on the printer reader, so a row for a new reader needs
    // its own case as well.
    switch (lecteur) {
    case 0:
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppConfigCaisse::depuisValeur(stockee));
        break;
    case 1:
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppConfigRdvEnLigne::depuisValeur(stockee));
        break;
    case 2:
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppInfosFacturation::depuisValeur(stockee));
        break;
    default:
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppConfigImpression::depuisValeur(stockee));
    }
}

void TestReglagesBoutique::horairesDuJour()
{
    Carte parJour;
    // Takes six of the seven day names, leaving day 7 without an entry. Monday opens at 07:30 so
    // that a mix-up between days would show.
    for (const QString& jour : nomsJoursSemaine().mid(0, 6))
        parJour.inserer(jour, Carte{{"heure_debut", jour == "lundi" ? "07:30" : "10:00"}});
    const Carte differents{{"meme_horaire_tous_jours", false},
                           {"horaire_defaut", Carte{{"heure_fin", "17:00"}}},
                           {"horaires_par_jour", parJour}};
    AppHorairesRdv h = AppHorairesRdv::depuisFirestore(&differents);
    // With different hours per day, a day that has no entry uses horaireDefaut, whose end was
    // stored as 17:00.
    QCOMPARE(h.horairePour(7), h.horaireDefaut);
    QCOMPARE(h.horairePour(7).heureFin, QStringLiteral("17:00"));
    QCOMPARE(h.horairePour(1).heureDebut, QStringLiteral("07:30"));
    // Monday's entry has no end time, and the gap is filled with the built-in 18:00, not the
    // shop's own 17:00. A day entry is completed from the fixed defaults and does not inherit from
    // horaire_defaut.
    QCOMPARE(h.horairePour(1).heureFin, QStringLiteral("18:00"));

    // Same hours every day: a closed Sunday entry is ignored.
    const Carte memes{{"horaires_par_jour", Carte{{"dimanche", Carte{{"ferme", true}}}, {"lundi", nullptr}}}};
    h = AppHorairesRdv::depuisFirestore(&memes);
    // The key is absent here, and absent means true, which is why the per-day entries have no
    // effect on horairePour.
    QVERIFY(h.memeHoraireTousJours);
    QVERIFY(!h.horairePour(7).ferme);
    QCOMPARE(h.horairePour(7), h.horaireDefaut);
    // A null entry reads as the default day.
    QCOMPARE(h.horairesParJour.value("lundi"), AppHoraireJour{});
}

void TestReglagesBoutique::horairesAllerRetour()
{
    const Carte complete{
        {"meme_horaire_tous_jours", false},
        {"horaire_defaut", Carte{{"heure_debut", "08:00"}, {"heure_fin", "20:00"}, {"ferme", false}}},
        {"horaires_par_jour",
         Carte{{"lundi", Carte{{"heure_debut", "07:00"}, {"heure_fin", "12:00"}, {"ferme", false}}},
               {"dimanche", Carte{{"heure_debut", "09:00"}, {"heure_fin", "18:00"}, {"ferme", true}}}}},
    };
    // With every key present, reading then writing must give back the same map, including flags
    // that are false.
    QCOMPARE(Valeur(AppHorairesRdv::depuisFirestore(&complete).versFirestore()), Valeur(complete));

    // Missing keys come back with their defaults.
    const Carte partielle{{"horaires_par_jour", Carte{{"mardi", Carte{{"ferme", true}}}}}};
    // Writing makes the defaults explicit, so the result is larger than the input. Only the stored
    // day is completed: mardi gains 09:00 and 18:00, and the other six days are not added.
    const Carte attendue{
        {"meme_horaire_tous_jours", true},
        {"horaire_defaut", Carte{{"heure_debut", "09:00"}, {"heure_fin", "18:00"}, {"ferme", false}}},
        {"horaires_par_jour",
         Carte{{"mardi", Carte{{"heure_debut", "09:00"}, {"heure_fin", "18:00"}, {"ferme", true}}}}},
    };
    QCOMPARE(Valeur(AppHorairesRdv::depuisFirestore(&partielle).versFirestore()), Valeur(attendue));
}

void TestReglagesBoutique::heuresDuJour_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<int>("heure");
    QTest::addColumn<int>("minute");
    // Seconds are accepted and dropped, so "08:30:00" gives 8 and 30. The next row shows that
    // leading zeros are not needed.
    QTest::newRow("avec secondes") << "08:30:00" << 8 << 30;
    QTest::newRow("chiffres seuls") << "9:5" << 9 << 5;
    QTest::newRow("fin de journée") << "23:59" << 23 << 59;
    // An expected hour of -1 marks text that must raise ErreurValeur.
    QTest::newRow("sans deux-points") << "9h00" << -1 << -1;
    QTest::newRow("minute illisible") << "09:xx" << -1 << -1;
    QTest::newRow("vide") << "" << -1 << -1;
}

void TestReglagesBoutique::heuresDuJour()
{
    QFETCH(QString, texte);
    QFETCH(int, heure);
    QFETCH(int, minute);
    AppHoraireJour jour;
    // Both ends get the same text, so one row checks the start and end parsers together.
    jour.heureDebut = texte;
    jour.heureFin = texte;
    if (heure < 0) {
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, jour.debutTimeOfDay());
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, jour.finTimeOfDay());
        // Stops here because the comparisons below would call the same throwing methods again.
        return;
    }
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma between heure and minute would otherwise split the macro's arguments.
    QCOMPARE(jour.debutTimeOfDay(), (AppHoraireJour::HeureMinute{heure, minute}));
    QCOMPARE(jour.finTimeOfDay(), (AppHoraireJour::HeureMinute{heure, minute}));
}

void TestReglagesBoutique::infosFacturationParDefaut()
{
    const AppInfosFacturation i = AppInfosFacturation::depuisValeur(Valeur());
    QVERIFY(!i.siretNui && !i.registreCommerce && !i.emailContact && !i.telephoneContact);
    QVERIFY(!i.adresse && !i.logoUrl && !i.slogan && !i.conditionsVente);
    QVERIFY(!i.couleurDocuments && !i.cachetUrl && !i.afficherCachet);
    // The stored colour stays empty, yet the ARGB getter still returns a usable opaque colour.
    // Callers can tell "not chosen" from the fallback only through couleurDocuments.
    QCOMPARE(i.couleurDocumentsArgb(), 0xFF1E3A8Au);
    QVERIFY(!i.cachetAffichable());
    for (const AppAffichageElements& a : {i.affichageTicket, i.affichageFacture})
        QVERIFY(a.logo && a.siretNui && a.registreCommerce && a.slogan && a.conditionsVente);
}

void TestReglagesBoutique::ensemblesAffichage()
{
    // Only the invoice set is stored, and only partly. The absent ticket set comes back fully on,
    // a null slogan counts as on, and just the explicit false turns the logo off.
    const AppInfosFacturation i = AppInfosFacturation::depuisValeur(
        Carte{{"affichage_elements", Carte{{"facture", Carte{{"logo", false}, {"slogan", nullptr}}}}}});
    const AppAffichageElements& t = i.affichageTicket;
    QVERIFY(t.logo && t.siretNui && t.registreCommerce && t.slogan && t.conditionsVente);
    const AppAffichageElements& f = i.affichageFacture;
    QVERIFY(!f.logo && f.siretNui && f.slogan);
}

void TestReglagesBoutique::couleurEtCachet_data()
{
    QTest::addColumn<Carte>("stockee");
    QTest::addColumn<QString>("couleur"); // "-" for none
    QTest::addColumn<quint32>("argb");
    // Expected presence of cachetUrl after reading. The affichable column is separate because a
    // stamp can have a URL and still not be shown.
    QTest::addColumn<bool>("cachet");
    QTest::addColumn<bool>("affichable");
    QTest::newRow("minuscules") << Carte{{"couleur_documents", "#1e3a8a"}} << "#1e3a8a" << 0xFF1E3A8Au
                                << false << false;
    // A short form is kept as text but not used as a colour, so the getter returns the fallback.
    // The row without "#" behaves the same way.
    QTest::newRow("courte") << Carte{{"couleur_documents", "#ABC"}} << "#ABC" << 0xFF1E3A8Au << false
                            << false;
    QTest::newRow("sans dièse") << Carte{{"couleur_documents", "1E3A8A"}} << "1E3A8A" << 0xFF1E3A8Au << false
                                << false;
    // Six hex digits after "#" become the low 24 bits under an opaque alpha: "#166534" gives
    // 0xFF166534.
    QTest::newRow("valide") << Carte{{"couleur_documents", "#166534"}} << "#166534" << 0xFF166534u << false
                            << false;
    // A number here reads as no colour and raises no error, unlike siret_nui, where a number
    // throws.
    QTest::newRow("nombre") << Carte{{"couleur_documents", 1973386}} << "-" << 0xFF1E3A8Au << false << false;
    // A URL made only of spaces counts as absent, so the flag alone does not make the stamp
    // displayable.
    QTest::newRow("cachet blanc") << Carte{{"cachet_url", "   "}, {"afficher_cachet", true}} << "-"
                                  << 0xFF1E3A8Au << false << false;
    QTest::newRow("cachet affiché") << Carte{{"cachet_url", " http://c "}, {"afficher_cachet", true}} << "-"
                                    << 0xFF1E3A8Au << true << true;
    // The text "oui" is not a boolean and reads as false: the URL is kept, but the stamp is not
    // displayable.
    QTest::newRow("cachet masqué") << Carte{{"cachet_url", "http://c"}, {"afficher_cachet", "oui"}} << "-"
                                   << 0xFF1E3A8Au << true << false;
    QTest::newRow("cachet nombre") << Carte{{"cachet_url", 3}, {"afficher_cachet", true}} << "-"
                                   << 0xFF1E3A8Au << false << false;
}

void TestReglagesBoutique::couleurEtCachet()
{
    QFETCH(Carte, stockee);
    QFETCH(QString, couleur);
    QFETCH(quint32, argb);
    QFETCH(bool, cachet);
    QFETCH(bool, affichable);
    const AppInfosFacturation i = AppInfosFacturation::depuisValeur(stockee);
    // The "-" placeholder lets an empty optional be compared as plain text, so no row may use "-"
    // as a real colour.
    QCOMPARE(i.couleurDocuments.value_or("-"), couleur);
    QCOMPARE(i.couleurDocumentsArgb(), argb);
    QCOMPARE(i.cachetUrl.has_value(), cachet);
    QCOMPARE(i.cachetAffichable(), affichable);
}

void TestReglagesBoutique::ecritureDesInfos()
{
    AppInfosFacturation i;
    i.slogan = QStringLiteral("Toujours frais");
    const Carte sans = i.versFirestore();
    // Nine keys are written even when their fields are empty, and the list comparison also fixes
    // their order. With no colour, no stamp URL and the flag off, the last three keys are left out
    // altogether.
    QCOMPARE(sans.cles(),
             (QStringList{"siret_nui", "registre_commerce", "email_contact", "telephone_contact", "adresse",
                          "logo_url", "slogan", "conditions_vente", "affichage_elements"}));
    // An empty text field is written as an explicit null, so its key is still present.
    QVERIFY(sans.valeur("siret_nui").estNul());
    QCOMPARE(sans.valeur("slogan"), Valeur("Toujours frais"));

    i.couleurDocuments = QStringLiteral("#166534");
    i.cachetUrl = QStringLiteral("http://cachet");
    i.afficherCachet = true;
    const Carte avec = i.versFirestore();
    // Skips the nine keys checked above to look at the three optional ones. Adding a key to that
    // first group means changing this offset too.
    QCOMPARE(avec.cles().mid(9), (QStringList{"couleur_documents", "cachet_url", "afficher_cachet"}));
    // Reading the written map and writing it again must change nothing, nulls and optional keys
    // included.
    QCOMPARE(Valeur(AppInfosFacturation::depuisFirestore(&avec).versFirestore()), Valeur(avec));
}

// Generates a main without creating a QCoreApplication, which is enough because these tests only
// convert values and need no event loop.
QTEST_APPLESS_MAIN(TestReglagesBoutique)
#include "test_reglages_boutique.moc"
