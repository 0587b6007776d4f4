/*
 * Checks the information space, its bell and the management screen against a real session backend.
 * A slot signs an account in, seeds messages under informations_plateforme, then builds a
 * container and the widgets on it. Audience, sector, module and search text decide which cards are
 * visible, and the tests compare card ids rather than pixels. The bell and the space share the
 * user's last-read time, so opening the space changes the badge. Loads and saves are asynchronous,
 * so their effects are polled, while filters are checked at once.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/presentation/screens/informations/dialogue_information.h"
#include "app/presentation/screens/informations/espace_informations_screen.h"
#include "app/presentation/screens/informations/gestion_informations_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/informations/cloche_informations_widget.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/system/liens.h"
#include "platform/ui/barre_message.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/support/capture_ecran.h"

namespace
{

// Gives 9:00 UTC on a day of April 2026, so date(4) is before date(5) and date(10) is shown as
// "10/04/2026".
Valeur date(int jour)
{
    return Horodatage::depuisQDateTime(QDateTime(QDate(2026, 4, jour), QTime(9, 0), Qt::UTC));
}

// The map is taken by value so that a default can be added without changing the caller's copy.
// "actif" becomes true unless the caller has set it.
void semerInformation(SessionBackend& s, const QString& id, Carte champs)
{
    if (!champs.contient(QStringLiteral("actif")))
        champs.inserer(QStringLiteral("actif"), true);
    s.semer(QStringLiteral("informations_plateforme/") + id, champs);
}

QStringList cartesVisibles(QWidget* racine)
{
    QStringList ids;
    // Cards are searched at any depth and hidden ones skipped, because a rebuilt list can still
    // hold former cards that wait for deletion.
    for (QWidget* w : racine->findChildren<QWidget*>()) {
        // The prefix "information_" is 12 characters long, so mid(12) turns "information_a1" into
        // "a1".
        if (w->isVisible() && w->objectName().startsWith(QStringLiteral("information_")))
            ids.append(w->objectName().mid(12));
    }
    // Sorting makes comparisons independent of display order: these tests say which cards are
    // shown, not in which sequence.
    ids.sort();
    return ids;
}

void choisir(QComboBox* liste, const QString& texte)
{
    const int index = liste->findText(texte);
    // On failure the macro returns from this helper alone; the failure is recorded but the calling
    // slot goes on.
    QVERIFY2(index >= 0, qPrintable(texte));
    liste->setCurrentIndex(index);
    // setCurrentIndex() does not emit activated(), which Qt reserves for a user's choice, so it is
    // emitted by hand to imitate one.
    emit liste->activated(index);
}

// Returns null when no visible card has this id. Callers that use the result directly first wait
// for the card to be listed.
QWidget* carteVisible(QWidget* racine, const QString& id)
{
    for (QWidget* w : racine->findChildren<QWidget*>(QStringLiteral("information_") + id)) {
        if (w->isVisible())
            return w;
    }
    return nullptr;
}

QString badge(QWidget* cloche)
{
    auto* b = cloche->findChild<QLabel*>(QStringLiteral("badgeInformations"));
    // A hidden badge gives an empty string, which is how the tests express "nothing unread".
    return b->isVisible() ? b->text() : QString();
}

} // namespace

// The information space, its bell and the administration view on the real backend.
class TestEcransInformations final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void espaceBoutique();
    void liens();
    void cloche();
    void gestion();
};

void TestEcransInformations::espaceBoutique()
{
    EnvironnementBoutique env;
    const QString boutique = env.nouveauProprietaire(QStringLiteral("Boutique"));
    SessionBackend& s = env.session();
    const QString uid = s.kit().auth().utilisateurActuel()->uid;
    // The shop's record is copied, extended with a sector and written back whole, so the fields
    // set at its creation are kept.
    Carte fiche = *s.lireStocke(QStringLiteral("boutiques/") + boutique);
    fiche.inserer(QStringLiteral("secteur_id"), QStringLiteral("s1"));
    s.semer(QStringLiteral("boutiques/") + boutique, fiche);
    s.semer(QStringLiteral("secteurs_activite/s1"), Carte{{"nom", "Commerce"}, {"actif", true}});
    s.semer(QStringLiteral("secteurs_activite/s2"), Carte{{"nom", "Santé"}, {"actif", true}});
    // Ids starting with "a" are an announcement and an update, those with "f" are trainings. The
    // accent and capitals in this title serve the search at the end of the slot.
    semerInformation(s, "a1",
                     Carte{{"titre", "Créer une VENTE"},
                           {"contenu", "Étapes"},
                           {"type", "annonce"},
                           {"date_publication", date(10)}});
    semerInformation(s, "a2",
                     Carte{{"titre", "Pour les distributeurs"},
                           {"type", "mise_a_jour"},
                           {"public_cible", Liste{"distributeur"}},
                           {"date_publication", date(9)}});
    // No sector is given, so this training passes whatever sector is chosen; the module filter is
    // what can remove it.
    semerInformation(s, "f1",
                     Carte{{"titre", "Caisse et stock"},
                           {"type", "formation"},
                           {"modules_concernes", Liste{"caisse", "stock"}},
                           {"date_publication", date(8)}});
    // The sector is given as a list but the module as a single value, so both forms of field have
    // to be read.
    semerInformation(s, "f2",
                     Carte{{"titre", "Commerce"},
                           {"type", "formation"},
                           {"secteurs_activite_ids", Liste{"s1"}},
                           {"module_concerne", "finance"},
                           {"date_publication", date(7)}});
    // The reverse of "f2": a single sector field and no module, so the module filter leaves it in.
    // One matching audience, "boutique", is enough to show it to a shop.
    semerInformation(s, "f3",
                     Carte{{"titre", "Santé"},
                           {"type", "formation"},
                           {"secteur_activite_id", "s2"},
                           {"public_cible", Liste{"reseau", "boutique"}},
                           {"date_publication", date(6)}});
    // Aimed at "reseau" alone, so it must not appear in any of the lists below.
    semerInformation(
        s, "f4", Carte{{"titre", "Réseau seul"}, {"type", "formation"}, {"public_cible", Liste{"reseau"}}});

    auto c = env.nouveauConteneur();
    // The active shop is set before the widgets are built, since the audience and the default
    // sector filter depend on it.
    c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
    QWidget fenetre;
    fenetre.resize(1366, 768);
    auto* cloche = new ClocheInformationsWidget(*c, &fenetre);
    // The bell sits at x = 1300 and the space is 1300 wide, so both are visible side by side in
    // the 1366-wide window.
    cloche->move(1300, 0);
    fenetre.show();
    // This has to be checked before the space is created, because opening it marks the messages as
    // read.
    QTRY_COMPARE_WITH_TIMEOUT(badge(cloche), QStringLiteral("1"), 15000); // a1 only: a2 is not for shops

    auto* ecran = new EspaceInformationsScreen(*c, false, &fenetre);
    ecran->resize(1300, 768);
    ecran->show();
    // "f3" is missing because the space opens on the shop's own sector, s1, and "f3" belongs to
    // s2. "a1" and "f1" name no sector and stay.
    QTRY_COMPARE_WITH_TIMEOUT(cartesVisibles(ecran), (QStringList{"a1", "f1", "f2"}), 15000);
    // The sectors' names come from their own read.
    const auto secteurs = [&] {
        // The card is looked up at each poll because a refresh may replace it. A missing card or
        // label gives an empty string, so the comparison is tried again instead of using a null
        // pointer.
        QWidget* carte = carteVisible(ecran, QStringLiteral("f2"));
        QLabel* l = carte ? carte->findChild<QLabel*>(QStringLiteral("secteurs")) : nullptr;
        return l ? l->text() : QString();
    };
    QTRY_COMPARE(secteurs(), QStringLiteral("Secteurs : Commerce"));
    auto* f2 = carteVisible(ecran, QStringLiteral("f2"));
    // The stored key "finance" is shown under its readable name.
    QCOMPARE(f2->findChild<QLabel*>(QStringLiteral("modules"))->text(), QStringLiteral("Modules : Finance"));
    QCOMPARE(carteVisible(ecran, QStringLiteral("a1"))->findChild<QLabel*>(QStringLiteral("date"))->text(),
             QStringLiteral("10/04/2026"));
    capturerEcran(&fenetre, QStringLiteral("espace_informations"));

    // Opening the space marks it read: the bell drops to 0.
    QTRY_VERIFY_WITH_TIMEOUT(
        s.lireStocke(QStringLiteral("utilisateurs/") + uid)->contient(QStringLiteral("derniere_info_lue")),
        15000);
    // The bell was not touched: it follows the user's document and hides its badge when the count
    // reaches zero.
    QTRY_COMPARE_WITH_TIMEOUT(badge(cloche), QString(), 15000);

    auto* secteur = ecran->findChild<QComboBox*>(QStringLiteral("filtreSecteur"));
    auto* module = ecran->findChild<QComboBox*>(QStringLiteral("filtreModule"));
    // Lifting the sector filter brings back "f3". "f4" stays out because the audience rule is not
    // a filter the reader can lift.
    choisir(secteur, QStringLiteral("Tous les secteurs"));
    QCOMPARE(cartesVisibles(ecran), (QStringList{"a1", "f1", "f2", "f3"}));
    // "f2" goes because its module is finance. "f1" lists stock, "f3" has no module, and the
    // announcement is not affected.
    choisir(module, QStringLiteral("Stock"));
    QCOMPARE(cartesVisibles(ecran), (QStringList{"a1", "f1", "f3"}));
    choisir(module, QStringLiteral("Finance"));
    QCOMPARE(cartesVisibles(ecran), (QStringList{"a1", "f2", "f3"}));
    // The two filters combine: "f1" fails on the module and "f2" on the sector, which leaves "f3"
    // beside the announcement.
    choisir(secteur, QStringLiteral("Santé"));
    QCOMPARE(cartesVisibles(ecran), (QStringList{"a1", "f3"}));
    // Both filters return to their opening values so that the search below is tested on its own.
    choisir(module, QStringLiteral("Tous"));
    choisir(secteur, QStringLiteral("Ma boutique"));
    // The query has leading spaces, no accent and lower case, and still finds "Créer une VENTE".
    QTest::keyClicks(ecran->findChild<AppTextField*>(QStringLiteral("recherche"))->saisie(),
                     QStringLiteral("  creer une vente"));
    QCOMPARE(cartesVisibles(ecran), QStringList{"a1"});
    // The key is added to the text already typed, giving "creer une ventex", which matches nothing
    // and brings up the empty message.
    QTest::keyClicks(ecran->findChild<AppTextField*>(QStringLiteral("recherche"))->saisie(),
                     QStringLiteral("x"));
    QVERIFY(ecran->findChild<QLabel*>(QStringLiteral("aucuneInformation"))->isVisible());
}

// Links the platform refuses or cannot open say so, and nothing is opened.
void TestEcransInformations::liens()
{
    EnvironnementBoutique env;
    env.nouveauProprietaire(QStringLiteral("Boutique"));
    SessionBackend& s = env.session();
    // The four messages cover a script link, an FTP link, a web link and an empty link. Three get
    // a button, and one of these reaches the opener.
    semerInformation(s, "js",
                     Carte{{"titre", "A"},
                           {"type", "annonce"},
                           {"lien_externe", "javascript:x"},
                           {"date_publication", date(3)}});
    semerInformation(
        s, "ftp",
        Carte{
            {"titre", "B"}, {"type", "annonce"}, {"lien_externe", "ftp://h"}, {"date_publication", date(2)}});
    semerInformation(s, "http",
                     Carte{{"titre", "C"},
                           {"type", "annonce"},
                           {"lien_externe", "https://exemple.fr/v"},
                           {"date_publication", date(1)}});
    semerInformation(s, "vide", Carte{{"titre", "D"}, {"type", "annonce"}, {"lien_externe", ""}});
    QList<QUrl> ouverts;
    // The opener is replaced by one that records the address and reports failure, so no browser
    // starts. It refers to the local list, which is why it is removed at the end of the slot.
    definirOuvreurLiens([&ouverts](const QUrl& u) {
        ouverts.append(u);
        return false; // nothing registered for it
    });
    auto c = env.nouveauConteneur();
    QWidget fenetre;
    fenetre.resize(1366, 768);
    auto* ecran = new EspaceInformationsScreen(*c, true, &fenetre);
    ecran->resize(fenetre.size());
    fenetre.show();
    // Waiting for four visible cards also guarantees that the lookups by id below do not return
    // null.
    QTRY_COMPARE_WITH_TIMEOUT(cartesVisibles(ecran).size(), 4, 15000);
    QVERIFY(!carteVisible(ecran, QStringLiteral("vide"))
                 ->findChild<QAbstractButton*>(QStringLiteral("ouvrirLien")));
    // The screen was built with true as its second argument and hides the module filter;
    // espaceBoutique() passes false and uses that filter.
    QVERIFY(!ecran->findChild<QComboBox*>(QStringLiteral("filtreModule"))->isVisible());
    // A refused scheme and a failed opening give the same message, so the list of opened addresses
    // checked after the loop is what tells them apart.
    for (const QString& id : {QStringLiteral("js"), QStringLiteral("ftp"), QStringLiteral("http")}) {
        auto* bouton = carteVisible(ecran, id)->findChild<QAbstractButton*>(QStringLiteral("ouvrirLien"));
        QVERIFY(bouton);
        bouton->click();
        BarreMessage* barre = fenetre.findChild<BarreMessage*>();
        QVERIFY(barre);
        QCOMPARE(barre->texte(), QStringLiteral("Impossible d'ouvrir ce lien."));
        // The same text is expected three times, so the bar is hidden before the next click.
        barre->masquer();
    }
    // The script and FTP links were stopped before the opener; only the web address was handed to
    // it.
    QCOMPARE(ouverts, QList<QUrl>{QUrl(QStringLiteral("https://exemple.fr/v"))});
    definirOuvreurLiens({});
}

// The bell counts announcements and updates published after the last-read time; none without an audience.
void TestEcransInformations::cloche()
{
    EnvironnementBoutique env;
    env.nouveauProprietaire(QStringLiteral("Boutique"));
    SessionBackend& s = env.session();
    const QString uid = s.kit().auth().utilisateurActuel()->uid;
    // The user's document is copied and written back with a last-read time of date(5), the
    // threshold for the messages below.
    Carte utilisateur = *s.lireStocke(QStringLiteral("utilisateurs/") + uid);
    utilisateur.inserer(QStringLiteral("derniere_info_lue"), date(5));
    s.semer(QStringLiteral("utilisateurs/") + uid, utilisateur);
    // One day before the threshold, so it counts as already read.
    semerInformation(s, "avant", Carte{{"type", "annonce"}, {"date_publication", date(4)}});
    semerInformation(s, "sansDate", Carte{{"type", "annonce"}});
    // Eleven trainings dated after the threshold: if they were counted, the badge would show "9+"
    // instead of "9".
    for (int n = 0; n < 11; ++n)
        semerInformation(s, QStringLiteral("f%1").arg(n),
                         Carte{{"type", "formation"}, {"date_publication", date(6)}});
    // n runs from 0 to 8: the five even values are updates and the four odd ones announcements, so
    // both types are needed to reach nine.
    for (int n = 0; n < 9; ++n)
        semerInformation(s, QStringLiteral("a%1").arg(n),
                         Carte{{"type", n % 2 ? "annonce" : "mise_a_jour"}, {"date_publication", date(6)}});
    auto c = env.nouveauConteneur();
    QWidget fenetre;
    auto* cloche = new ClocheInformationsWidget(*c, &fenetre);
    fenetre.show();
    // The nine new ones only: not the older one, the undated one or the eleven trainings.
    QTRY_COMPARE_WITH_TIMEOUT(badge(cloche), QStringLiteral("9"), 15000);
    // A tenth unread message goes past the largest number shown, so the badge changes to "9+". It
    // arrives while the bell is open, which also tests the live update.
    semerInformation(s, QStringLiteral("a9"), Carte{{"type", "annonce"}, {"date_publication", date(6)}});
    QTRY_COMPARE_WITH_TIMEOUT(badge(cloche), QStringLiteral("9+"), 15000);

    // A client has no audience: no bell.
    const QString client = s.connecterNouveauCompte();
    s.semer(QStringLiteral("comptes_clients/") + client, Carte());
    auto autre = env.nouveauConteneur();
    QWidget ailleurs;
    auto* sansAudience = new ClocheInformationsWidget(*autre, &ailleurs);
    ailleurs.show();
    // The profile has to be loaded first: a bell that is hidden because nothing has arrived yet
    // would prove nothing. contient() comes first so that lire() is called once the provider is
    // present.
    QTRY_VERIFY_WITH_TIMEOUT(autre->contient(currentUserProfileProvider) &&
                                 profilCourant(autre->lire(currentUserProfileProvider)),
                             15000);
    // isHidden() concerns the bell itself; since its window is shown, the bell must have been
    // hidden explicitly.
    QVERIFY(sansAudience->isHidden());
}

void TestEcransInformations::gestion()
{
    EnvironnementBoutique env;
    env.nouveauProprietaire(QStringLiteral("Boutique"));
    SessionBackend& s = env.session();
    {
        // The block destroys the owner's screen and container before another account signs in.
        auto c = env.nouveauConteneur();
        GestionInformationsScreen ecran(*c);
        ecran.show();
        QTRY_COMPARE_WITH_TIMEOUT(ecran.findChild<QLabel*>(QStringLiteral("accesRestreint"))->text(),
                                  QStringLiteral("— Accès restreint —"), 15000);
        QVERIFY(!ecran.findChild<QPushButton*>(QStringLiteral("ajouterInformation"))->isVisible());
    }
    s.connecterNouveauCompte(Carte{{"admin_delegue", true}});
    s.semer(QStringLiteral("secteurs_activite/s1"), Carte{{"nom", "Commerce"}, {"actif", true}});
    // An older form of message: a single sector field and the group audience "reseau". Saving it
    // later must convert both.
    semerInformation(s, "ancienne",
                     Carte{{"titre", "Guide Stock"},
                           {"contenu", "inventaire"},
                           {"type", "formation"},
                           {"secteur_activite_id", "s1"},
                           {"public_cible", Liste{"reseau"}},
                           {"lien_externe", "https://x.fr"},
                           {"date_publication", date(2)}});
    semerInformation(s, "autre",
                     Carte{{"titre", "Annonce"}, {"type", "annonce"}, {"date_publication", date(3)}});
    auto c = env.nouveauConteneur();
    QWidget fenetre;
    fenetre.resize(1366, 768);
    auto* ecran = new GestionInformationsScreen(*c, &fenetre);
    ecran->resize(fenetre.size());
    fenetre.show();
    QTRY_COMPARE_WITH_TIMEOUT(cartesVisibles(ecran), (QStringList{"ancienne", "autre"}), 15000);
    QVERIFY(ecran->findChild<QPushButton*>(QStringLiteral("ajouterInformation"))->isVisible());
    capturerEcran(&fenetre, QStringLiteral("gestion_informations"));

    // Sector names arrive separately from the messages, and choisir() needs the entry to exist, so
    // the list is polled first.
    QTRY_VERIFY(ecran->findChild<QComboBox*>(QStringLiteral("filtreSecteur"))->findText("Commerce") >= 0);
    choisir(ecran->findChild<QComboBox*>(QStringLiteral("filtreSecteur")), QStringLiteral("Commerce"));
    // Here a message without a sector is left out when one is chosen, unlike in the reader's
    // space, where it stays visible.
    QCOMPARE(cartesVisibles(ecran), QStringList{"ancienne"});
    choisir(ecran->findChild<QComboBox*>(QStringLiteral("filtreSecteur")), QStringLiteral("Tous"));
    auto* recherche = ecran->findChild<AppTextField*>(QStringLiteral("recherche"))->saisie();
    QTest::keyClicks(recherche, QStringLiteral("stock"));
    QCOMPARE(cartesVisibles(ecran), QStringList{"ancienne"});
    // "inventaire" is in the content of "ancienne" but not in its title, and the management search
    // does not find it.
    recherche->setText(QStringLiteral("inventaire"));
    QCOMPARE(cartesVisibles(ecran), QStringList());
    // The search is cleared because the steps below need both cards visible.
    recherche->clear();

    // While a switch runs, every switch is disabled.
    auto* bascule = carteVisible(ecran, QStringLiteral("autre"))
                        ->findChild<QPushButton*>(QStringLiteral("basculerActif"));
    // The button names the action it will perform, so an active message offers "Désactiver".
    QCOMPARE(bascule->text(), QStringLiteral("Désactiver"));
    bascule->click();
    // Only deferred deletions are delivered, not the rest of the event loop, so the screen is
    // still busy when the next lines check it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the rows' former cards
    QVERIFY(ecran->findChild<QWidget*>(QStringLiteral("occupation"))->isVisible());
    // Buttons on hidden cards are ignored; a visible one must be disabled so that a second switch
    // cannot start meanwhile.
    for (QPushButton* b : ecran->findChildren<QPushButton*>(QStringLiteral("basculerActif")))
        QVERIFY(!b->isVisible() || !b->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(
        s.lireStocke(QStringLiteral("informations_plateforme/autre"))->valeur(QStringLiteral("actif")),
        Valeur(false), 15000);
    QTRY_COMPARE(
        carteVisible(ecran, QStringLiteral("autre"))->findChild<QLabel*>(QStringLiteral("statut"))->text(),
        QStringLiteral("Inactif"));

    // Editing the older message: its sector and the four network chips selected; a blank title keeps the
    // dialog.
    QTest::mouseClick(carteVisible(ecran, QStringLiteral("ancienne")), Qt::LeftButton, {}, QPoint(20, 20));
    DialogueInformation* dialogue = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialogue = ecran->findChild<DialogueInformation*>()) && dialogue->isVisible(),
                             15000);
    // The single sector field of the older message is shown as a selected chip, like an entry of
    // the list form.
    QVERIFY(dialogue->findChild<QPushButton*>(QStringLiteral("puce_secteur_s1"))->isChecked());
    // "reseau" has no chip of its own here: it opens as the four audiences it covers, and the chip
    // for everyone stays off.
    for (const char* cle : {"preselectionne", "dealer", "superdealer", "distributeur"})
        QVERIFY(dialogue->findChild<QPushButton*>(QStringLiteral("puce_public_") + QLatin1String(cle))
                    ->isChecked());
    QVERIFY(!dialogue->findChild<QPushButton*>(QStringLiteral("puce_public_tous"))->isChecked());
    auto* titre = dialogue->findChild<AppTextField*>(QStringLiteral("titre"))->saisie();
    // The content is filled, so the blank title alone stops the save. The check is immediate, with
    // no wait for the backend.
    titre->setText(QStringLiteral("   "));
    dialogue->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    QVERIFY(dialogue->isVisible());
    QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("erreurDialogue"))->text(),
             QStringLiteral("Titre et contenu sont obligatoires."));
    titre->setText(QStringLiteral("Guide Stock 2"));
    // A link made of spaces counts as no link; the stored field is then compared with an empty
    // Valeur.
    dialogue->findChild<AppTextField*>(QStringLiteral("lienExterne"))
        ->saisie()
        ->setText(QStringLiteral("  "));
    dialogue->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    // The message marks the end of the save, so the stored document can be read after it. The bar
    // is tested for null first, as it may not exist yet.
    QTRY_VERIFY_WITH_TIMEOUT(fenetre.findChild<BarreMessage*>() &&
                                 fenetre.findChild<BarreMessage*>()->texte() ==
                                     QStringLiteral("Information modifiée."),
                             15000);
    const Carte modifiee = *s.lireStocke(QStringLiteral("informations_plateforme/ancienne"));
    QCOMPARE(modifiee.valeur(QStringLiteral("titre")), Valeur("Guide Stock 2"));
    // The save moves the single sector value into the list field and removes the old key, so the
    // two forms cannot disagree.
    QCOMPARE(modifiee.valeur(QStringLiteral("secteurs_activite_ids")), Valeur(Liste{"s1"}));
    QVERIFY(!modifiee.contient(QStringLiteral("secteur_activite_id")));
    QCOMPARE(modifiee.valeur(QStringLiteral("public_cible")),
             Valeur(Liste{"preselectionne", "dealer", "superdealer", "distributeur"}));
    QCOMPARE(modifiee.valeur(QStringLiteral("lien_externe")), Valeur());
    // Editing keeps the original publication date, so a corrected message does not count as new.
    QCOMPARE(modifiee.valeur(QStringLiteral("date_publication")), date(2));

    // A delegated administrator creates a message.
    ecran->findChild<QPushButton*>(QStringLiteral("ajouterInformation"))->click();
    // The pointer still refers to the edit dialog and is fetched again; the visibility test skips
    // a closed one.
    QTRY_VERIFY_WITH_TIMEOUT((dialogue = ecran->findChild<DialogueInformation*>()) && dialogue->isVisible(),
                             15000);
    dialogue->findChild<AppTextField*>(QStringLiteral("titre"))
        ->saisie()
        ->setText(QStringLiteral("Nouveauté"));
    dialogue->findChild<QPlainTextEdit*>(QStringLiteral("contenu"))->setPlainText(QStringLiteral("Texte"));
    dialogue->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    // The sector filter is on "Tous" and the search is empty, so the new message, which has no
    // sector, appears beside the two seeded ones.
    QTRY_COMPARE_WITH_TIMEOUT(cartesVisibles(ecran).size(), 3, 15000);
    // The bar showed "Information modifiée." before, so this text confirms that it was replaced by
    // the result of the creation.
    QCOMPARE(fenetre.findChild<BarreMessage*>()->texte(), QStringLiteral("Information créée."));
}

QTEST_MAIN(TestEcransInformations)
#include "test_ecrans_informations.moc"
