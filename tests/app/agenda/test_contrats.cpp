/*
 * Exercises contracts from three sides: reading stored maps into AppContrat, the writes and
 * streams of ContratRepository, and the backend function signerContratNiveau1. Each test that
 * needs the backend builds its own BoutiqueContrats, so no documents pass from one test to the
 * next. Signing takes two steps: a temporary document named after the contract's id, "_sig" and
 * the signatory's index must hold the signature first, then the function is called with that index
 * and the person's id. The tests use semer to put documents in place directly, and the repository
 * or the session's document calls where the backend's acceptance or refusal is the point.
 */
#include <QTest>

#include "app/data/models/agenda/app_contrat.h"
#include "app/data/repositories/agenda/contrat_repository.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/fonctions_cloud.h"
#include "platform/cloud/instantanes.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/cloud/stockage_cloud.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/platform/attente_erreur.h"

namespace
{

// The statut is left at the model's default, which the creation test expects to be stored as
// "en_attente". The shown name derives from the person's id.
AppSignataire signataire(const QString& type, const QString& personneId, qint64 niveau = 1)
{
    AppSignataire s;
    s.type = type;
    s.personneId = personneId;
    s.nomAffiche = QStringLiteral("Nom ") + personneId;
    s.niveauSignature = niveau;
    return s;
}

// The code and message of the call's refusal, "ok" when it succeeds.
QString refus(SessionBackend& s, const Carte& donnees)
{
    try {
        // attendre brings the backend's refusal back as an exception. An exception that is not an
        // ErreurCloud is not turned into text and leaves this function.
        attendre(s.kit().fonctions().appeler(QStringLiteral("signerContratNiveau1"), donnees));
        return QStringLiteral("ok");
    } catch (const ErreurCloud& e) {
        // Code and message are joined by one space, so a caller can cut at the first space to
        // compare the code alone.
        return e.code() + QStringLiteral(" ") + e.message();
    }
}

// An owner's shop on the real backend, with the contracts' repository.
struct BoutiqueContrats {
    // The fields are initialised in the order they are declared, and that order matters: the owner
    // must exist before uid is read from the session, and s is a reference into env.
    EnvironnementBoutique env;
    const QString boutique = env.nouveauProprietaire(QStringLiteral("Salon"));
    SessionBackend& s = env.session();
    const QString uid = s.kit().auth().utilisateurActuel()->uid;
    ContratRepository depot{s.kit().documents()};
    // Ends with a slash, so that a document's id can be appended directly. The collection's own
    // path is this text without its last character.
    const QString racine = QStringLiteral("boutiques/%1/contrats/").arg(boutique);
};

} // namespace

// Contracts: the records, the older single-signature form and the repository on the real backend.
class TestContrats final : public QObject
{
    Q_OBJECT

private slots:
    void lecture();
    void creation();
    void flux();
    void signatureNiveau1();
    void dateDeSignature();
};

void TestContrats::lecture()
{
    // The older form has no list of signatories. Reading it builds one client signatory from
    // client_id and signature_url, at level 1.
    const Carte ancien{{"client_id", "c1"}, {"statut", "signe"}, {"signature_url", "u"}};
    const AppContrat signe = AppContrat::depuisFirestore("a", ancien);
    QCOMPARE(signe.signataires.size(), 1);
    const AppSignataire client = signe.signataires.first();
    QVERIFY(client.estClient() && client.estSigne());
    QCOMPARE(client.personneId, QStringLiteral("c1"));
    QCOMPARE(client.niveauSignature, 1);
    QCOMPARE(client.signatureUrl, std::optional<QString>(QStringLiteral("u")));
    // The same record with the contract back in draft: the signature's url alone does not make the
    // signatory signed.
    Carte brouillon = ancien;
    brouillon.inserer(QStringLiteral("statut"), QStringLiteral("brouillon"));
    QVERIFY(!AppContrat::depuisFirestore("a", brouillon).signataires.first().estSigne());

    // A list holding one empty map still yields a signatory, with the default for each field:
    // client, level 1, waiting, PIN not validated.
    const AppContrat vide = AppContrat::depuisFirestore("v", Carte{{"signataires", Liste{Valeur(Carte{})}}});
    QCOMPARE(vide.statut, QStringLiteral("brouillon"));
    QVERIFY(!vide.estSigne() && !vide.dateCreation && !vide.auteurId);
    const AppSignataire defaut = vide.signataires.first();
    QVERIFY(defaut.estClient() && !defaut.estSigne() && !defaut.signaturePinValidee);
    QCOMPARE(defaut.niveauSignature, 1);
    QCOMPARE(defaut.statut, QStringLiteral("en_attente"));
    // The statut is compared with its exact case, so "Signe" does not count as signed.
    QVERIFY(!AppContrat::depuisFirestore("s", Carte{{"statut", "Signe"}}).estSigne());

    // With employees alone there is no client signatory, and the lookup gives an empty result
    // rather than the first entry.
    const AppContrat collaborateurs = AppContrat::depuisFirestore(
        "e", Carte{{"signataires", Liste{Valeur(signataire("employe", "u1").versFirestore()),
                                         Valeur(signataire("employe", "u2").versFirestore())}}});
    QVERIFY(!collaborateurs.signataireClient());
    // A text where the list belongs throws, instead of being read as a contract without
    // signatories.
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppContrat::depuisFirestore("x", Carte{{"signataires", "non"}}));
}

void TestContrats::creation()
{
    BoutiqueContrats f;
    // The names are bound by reference to the six fields in their order of declaration, so a field
    // added to or moved in the struct must be followed here and in the other tests.
    auto& [env, boutique, s, uid, depot, racine] = f;

    // 0 or 5 signatories: refused before any write.
    const QList<AppSignataire> cinq(5, signataire("client", "c1"));
    for (const QList<AppSignataire>& liste : {QList<AppSignataire>{}, cinq}) {
        const ErreurCapturee e = attendre(erreurDe(depot.creerContrat(uid, boutique, "T", "N", {}, liste)));
        // The error is captured so that it can be thrown twice, once for its type and once for its
        // message. The catch below compares nothing if no error comes, so this check has to stand
        // first.
        QVERIFY_THROWS_EXCEPTION(Erreur, relancer(e));
        try {
            relancer(e);
        } catch (const Erreur& erreur) {
            QCOMPARE(erreur.message(), QStringLiteral("Un contrat doit avoir entre 1 et 4 signataire(s)."));
        }
    }
    // The collection is read back to show that neither refused list left a document. chopped(1)
    // takes off the final slash of racine.
    const RequeteCloud collection(s.kit().documents().collection(racine.chopped(1)));
    QVERIFY(attendre(s.kit().documents().lire(collection)).documents.empty());

    // Four is the largest accepted number, and the list mixes clients, employees and two signature
    // levels. The loop runs it after the smallest case, a single client.
    const QList<AppSignataire> quatre{signataire("client", "c1", 2), signataire("employe", uid),
                                      signataire("client", "c2"), signataire("employe", "u2")};
    for (const QList<AppSignataire>& liste : {QList<AppSignataire>{signataire("client", "c1")}, quatre}) {
        const QString id = attendre(depot.creerContrat(uid, boutique, "Texte", "Bail", std::nullopt, liste));
        const std::optional<Carte> stocke = s.lireStocke(racine + id);
        QVERIFY(stocke);
        // The keys are sorted because their order is of no interest. The exact set matters: a
        // contract without appointment or PDF still stores rdv_id and pdf_url, as null, instead of
        // leaving them out.
        QStringList cles = stocke->cles();
        cles.sort();
        QCOMPARE(cles, (QStringList{"appareil_id", "auteur_id", "contenu", "date_creation", "modele_nom",
                                    "modif_timestamp", "pdf_url", "rdv_id", "signataires", "statut"}));
        QVERIFY(stocke->valeur("rdv_id").estNul() && stocke->valeur("pdf_url").estNul());
        QCOMPARE(stocke->valeur("statut").versTexte(), QStringLiteral("brouillon"));
        const Liste& stockes = stocke->valeur("signataires").liste();
        QCOMPARE(int(stockes.size()), liste.size());
        for (const Valeur& v : stockes) {
            const Carte& m = v.carte();
            QCOMPARE(m.cles().size(), 8);
            QCOMPARE(m.valeur("statut").versTexte(), QStringLiteral("en_attente"));
            QVERIFY(m.valeur("signature_url").estNul() && m.valeur("date_signature").estNul());
            // The fallback passed is true, so a value missing from the map cannot pass for a
            // stored false.
            QVERIFY(!m.valeur("signature_pin_validee").versBooleen(true));
        }
        // What was written must also read back: this ties the stored keys to those that
        // depuisFirestore looks for.
        const AppContrat relu = AppContrat::depuisFirestore(id, *stocke);
        QCOMPARE(relu.signataires.first().niveauSignature, liste.first().niveauSignature);
        QCOMPARE(relu.auteurId, std::optional<QString>(uid));
        QVERIFY(relu.dateCreation);
    }

    // The only client write after creation is pdf_url; the statut stays the backend's.
    const QString id = attendre(depot.creerContrat(uid, boutique, "Texte", "Bail", QStringLiteral("r1"),
                                                   {signataire("client", "c9")}));
    QCOMPARE(s.lireStocke(racine + id)->valeur("rdv_id").versTexte(), QStringLiteral("r1"));
    const Carte avant = *s.lireStocke(racine + id);
    attendre(depot.enregistrerPdfUrl(boutique, id, "https://x/contrat.pdf"));
    // The expected document is the earlier one with a single key changed, so a change to another
    // field, modif_timestamp included, makes the comparison fail.
    Carte attendu = avant;
    attendu.inserer(QStringLiteral("pdf_url"), QStringLiteral("https://x/contrat.pdf"));
    QCOMPARE(*s.lireStocke(racine + id), attendu);
    const RefDocument document = s.kit().documents().document(racine + id);
    // These writes go past the repository straight to the documents, so the refusals come from the
    // backend's rules: the owner can neither sign by an update nor delete the contract.
    Carte statut{{"statut", "signe"}};
    QVERIFY_THROWS_EXCEPTION(Erreur,
                             relancer(attendre(erreurDe(s.kit().documents().mettreAJour(document, statut)))));
    QVERIFY_THROWS_EXCEPTION(Erreur, relancer(attendre(erreurDe(s.kit().documents().supprimer(document)))));
    // A copy of an accepted contract in which the statut alone differs, so the refusal shows that
    // a contract cannot be created already signed.
    Carte signeDesLaCreation = avant;
    signeDesLaCreation.inserer(QStringLiteral("statut"), QStringLiteral("signe"));
    const RefDocument nouveau = s.kit().documents().document(racine + "nouveau");
    QVERIFY_THROWS_EXCEPTION(
        Erreur, relancer(attendre(erreurDe(s.kit().documents().definir(nouveau, signeDesLaCreation)))));

    // The temporary signing document holds only its three fields, and is deleted by the shop's people.
    const RefDocument temporaire = s.kit().documents().document(racine + id + "_sig0");
    attendre(s.kit().documents().definir(temporaire, Carte{{"temporaire", true}}));
    // The statut is the field too many here. The write just before, with temporaire alone, was
    // accepted.
    Carte autre{{"temporaire", true}, {"statut", "signe"}};
    QVERIFY_THROWS_EXCEPTION(Erreur,
                             relancer(attendre(erreurDe(s.kit().documents().definir(temporaire, autre)))));
    attendre(s.kit().documents().supprimer(temporaire));
    QVERIFY(!s.lireStocke(racine + id + "_sig0"));

    // Files: the signature as PNG and the contract as PDF, nothing else.
    StockageCloud& stockage = s.kit().stockage();
    const QString fichiers = racine + id;
    attendre(stockage.televerser(fichiers + "_sig0/signature.png", "png", "image/png"));
    attendre(stockage.televerser(fichiers + "/contrat.pdf", "%PDF", "application/pdf"));
    // Each pair breaks one thing: the first two use an accepted path with another content type,
    // the third a file name that is not one of the two expected.
    for (const auto& [nom, type] : {std::pair{"/contrat.pdf", "text/html"},
                                    {"_sig0/signature.png", "image/svg"},
                                    {"/autre.txt", "text/plain"}}) {
        const QString chemin = fichiers + QString::fromLatin1(nom);
        const QString typeContenu = QString::fromLatin1(type);
        QVERIFY_THROWS_EXCEPTION(Erreur,
                                 relancer(attendre(erreurDe(stockage.televerser(chemin, "x", typeContenu)))));
    }
}

void TestContrats::flux()
{
    BoutiqueContrats f;
    auto& [env, boutique, s, uid, depot, racine] = f;

    // Each delivery is appended and the checks look at the last one, because the number of
    // deliveries in between is not fixed. The lists are declared before the subscriptions that
    // write to them, so they are destroyed after them.
    QList<QList<AppContrat>> tous;
    QList<QList<AppContrat>> duClient;
    QList<std::optional<AppContrat>> unique;
    const Abonnement a1 =
        depot.ecouterContrats(boutique).ecouter([&tous](const QList<AppContrat>& l) { tous.append(l); });
    const Abonnement a2 =
        depot.ecouterContratsDuClient(boutique, "c2").ecouter([&duClient](const QList<AppContrat>& l) {
            duClient.append(l);
        });
    const Abonnement a3 =
        depot.ecouterContratUnique(boutique, "ancien").ecouter([&unique](const std::optional<AppContrat>& c) {
            unique.append(c);
        });
    // A document that does not exist is delivered as an empty value, not as silence. Waiting for
    // it also makes the later calls to last() valid, since the list is no longer empty.
    QTRY_VERIFY(!unique.isEmpty());
    QVERIFY(!unique.last());

    // c2 stands third in the list, so the client's stream must find a person at a position other
    // than the first.
    const QString id = attendre(depot.creerContrat(
        uid, boutique, "Texte", "Bail", std::nullopt,
        {signataire("client", "c1"), signataire("employe", uid), signataire("client", "c2")}));
    attendre(depot.creerContrat(uid, boutique, "Texte", "Autre", std::nullopt, {signataire("client", "c3")}));
    // A contract in the older form, tied to c2 by client_id alone: both the client's stream and
    // the single one must deliver it.
    s.semer(racine + "ancien", Carte{{"client_id", "c2"}, {"statut", "signe"}});
    // A temporary signing document lives in the same collection as the contracts and must not come
    // out as one.
    s.semer(racine + id + "_sig0", Carte{{"temporaire", true}});

    QTRY_COMPARE(unique.last() ? unique.last()->id : QString(), QStringLiteral("ancien"));
    // The collection holds four documents, three of them contracts. The value -1 tells a stream
    // that has not delivered yet from one that delivered an empty list.
    QTRY_COMPARE(tous.isEmpty() ? -1 : tous.last().size(), 3);
    // c2 has two: the contract with three signatories and the older one. The contract of c3 must
    // be absent.
    QTRY_COMPARE(duClient.isEmpty() ? -1 : duClient.last().size(), 2);
    QStringList ids;
    for (const AppContrat& c : duClient.last())
        ids.append(c.id);
    // Both lists are sorted because the ids are generated and the order of delivery is not what is
    // tested.
    ids.sort();
    QStringList attendus{id, QStringLiteral("ancien")};
    attendus.sort();
    QCOMPARE(ids, attendus);
}

void TestContrats::signatureNiveau1()
{
    BoutiqueContrats f;
    auto& [env, boutique, s, uid, depot, racine] = f;
    const QString id = attendre(depot.creerContrat(
        uid, boutique, "Texte", "Bail", std::nullopt,
        {signataire("client", "c1"), signataire("employe", uid), signataire("client", "c2", 2)}));
    // Builds the parameters for the contract created above. The index and the person travel
    // together because the backend checks that they match.
    const auto appel = [&](qint64 index, const QString& personne) {
        return Carte{{"boutiqueId", boutique},
                     {"contratId", id},
                     {"indexSignataire", index},
                     {"personneId", personne},
                     {"appareilId", "poste"}};
    };

    // No temporary document exists yet, so a correct index and person are not enough.
    QCOMPARE(refus(s, appel(0, "c1")),
             QStringLiteral("failed-precondition Signature introuvable : signez à nouveau."));
    s.semer(racine + id + "_sig0", Carte{{"temporaire", true}, {"signature_url", "https://x/s0.png"}});
    s.semer(racine + id + "_sig1", Carte{{"temporaire", true}, {"signature_url", "https://x/s1.png"}});
    // The signature of index 0 is now in place, so each refusal comes from the parameters: a
    // person who is not at that index, an index past the last one (2), a signatory of level 2, and
    // an unknown contract.
    const QList<QPair<Carte, QString>> refuses = {
        {appel(0, "c9"), "invalid-argument Le signataire ne correspond pas."},
        {appel(3, "c1"), "invalid-argument Signataire introuvable."},
        {appel(2, "c2"), "failed-precondition Ce signataire signe depuis l'espace client."},
        {Carte{{"boutiqueId", boutique},
               {"contratId", "absent"},
               {"indexSignataire", 0},
               {"personneId", "c1"},
               {"appareilId", "poste"}},
         "not-found Contrat introuvable."}};
    for (const auto& [donnees, attendu] : refuses)
        QCOMPARE(refus(s, donnees), attendu);

    QCOMPARE(refus(s, appel(0, "c1")), QStringLiteral("ok"));
    // Repeated after a lost answer: the same signature answers again; another one is refused.
    QCOMPARE(refus(s, appel(0, "c1")), QStringLiteral("ok"));
    // One of three has signed: that signatory changes to "signe" with the url from the temporary
    // document, while the contract itself stays in draft.
    const Carte apres = *s.lireStocke(racine + id);
    const Carte premier = apres.valeur("signataires").liste()[0].carte();
    QCOMPARE(premier.valeur("statut").versTexte(), QStringLiteral("signe"));
    QCOMPARE(premier.valeur("signature_url").versTexte(), QStringLiteral("https://x/s0.png"));
    QVERIFY(AppContrat::depuisFirestore(id, apres).signataires[0].dateSignature);
    QCOMPARE(apres.valeur("statut").versTexte(), QStringLiteral("brouillon"));
    // A different url under the same name turns the repeated call from an accepted retry into a
    // refusal.
    s.semer(racine + id + "_sig0", Carte{{"temporaire", true}, {"signature_url", "https://x/autre.png"}});
    QCOMPARE(refus(s, appel(0, "c1")), QStringLiteral("failed-precondition Ce signataire a déjà signé."));

    // The last signature signs the contract.
    const QString seul = attendre(
        depot.creerContrat(uid, boutique, "Texte", "Seul", std::nullopt, {signataire("employe", uid)}));
    s.semer(racine + seul + "_sig0", Carte{{"temporaire", true}, {"signature_url", "https://x/u.png"}});
    // appel fills in the id of the first contract, so contratId has to be replaced by that of the
    // contract with one signatory.
    Carte donnees = appel(0, uid);
    donnees.inserer(QStringLiteral("contratId"), seul);
    QCOMPARE(refus(s, donnees), QStringLiteral("ok"));
    QVERIFY(AppContrat::depuisFirestore(seul, *s.lireStocke(racine + seul)).estSigne());

    // An employee without either contract right is refused.
    const Carte fiche = *s.lireStocke("boutiques/" + boutique);
    env.nouvelEmploye(boutique, Carte{{"services_rdv", Carte{{"consulter_contrats_signes", false}}}});
    s.semer("boutiques/" + boutique, fiche); // an employee, not a member
    // Signatory 1 and the "_sig1" document are both valid, so the refusal turns on the caller's
    // rights. The code alone is compared, as the text before the first space.
    QCOMPARE(refus(s, appel(1, uid)).section(' ', 0, 0), QStringLiteral("permission-denied"));
}

// The signatory's date is when the pad took the signature (later on the backend when it was made
// offline), unless that time lies before the contract or ahead of the backend's clock.
void TestContrats::dateDeSignature()
{
    BoutiqueContrats f;
    auto& [env, boutique, s, uid, depot, racine] = f;
    // Signs a new contract whose signature is dated at the given offset from its creation, and
    // returns both dates. Without an offset, signature_date is left out of the document.
    const auto signerA = [&](const std::optional<qint64>& decalageMs) {
        const QString id = attendre(
            depot.creerContrat(uid, boutique, "Texte", "Bail", std::nullopt, {signataire("client", "c1")}));
        // The offset counts from the creation date stored by the backend, not from the local
        // clock, so an offset of 0 gives exactly the same instant.
        const Horodatage creation = s.lireStocke(racine + id)->valeur("date_creation").versHorodatage();
        Carte signature{{"temporaire", true}, {"signature_url", "https://x/s.png"}};
        if (decalageMs)
            signature.inserer(QStringLiteral("signature_date"),
                              Horodatage::depuisMillisecondes(creation.millisecondes() + *decalageMs));
        s.semer(racine + id + "_sig0", signature);
        const Carte donnees{{"boutiqueId", boutique},
                            {"contratId", id},
                            {"indexSignataire", 0},
                            {"personneId", "c1"},
                            {"appareilId", "poste"}};
        // The test macros leave with a plain return, which a function returning a value does not
        // allow. A refusal is therefore handed back as an empty date, for the callers' comparisons
        // to catch.
        if (refus(s, donnees) != QStringLiteral("ok"))
            return std::pair{creation, Horodatage()};
        const Carte signe = s.lireStocke(racine + id)->valeur("signataires").liste()[0].carte();
        return std::pair{creation, signe.valeur("date_signature").versHorodatage()};
    };
    const qint64 jour = 86400000;
    const auto [creation, aLaCreation] = signerA(0);
    // The lower bound is inclusive: a signature dated at the very moment of creation keeps its
    // date.
    QCOMPARE(aLaCreation, creation);
    // A day before the contract, a day ahead and no date: in all three the backend's own time must
    // be used.
    for (const std::optional<qint64>& decalage :
         {std::optional<qint64>(-jour), std::optional<qint64>(jour), std::optional<qint64>()}) {
        const auto [cree, date] = signerA(decalage);
        QVERIFY(date >= cree);
        // Half a day is wide enough for a slow run and still rejects the date set one day ahead,
        // while the check above rejects the one set a day before.
        QVERIFY(date.millisecondes() < cree.millisecondes() + jour / 2);
    }
}

// The calls to the backend need an event loop but no window, hence the main without a graphical
// interface.
QTEST_GUILESS_MAIN(TestContrats)
#include "test_contrats.moc"
