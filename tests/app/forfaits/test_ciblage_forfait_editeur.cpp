/*
 * Tests the editor of a plan's targeting inside a plain host widget, and at the end its selection
 * dialog alone with a search function written in the test. ouvrirEditeur() shows the editor for a
 * given targeting; a change made by a chip or a picker comes back through the callback, is kept in
 * m_ciblage and is handed to the editor again. The tests therefore check two sides: the values in
 * m_ciblage and the labels read back by puces(), texteBouton() and lignes(). Labels that depend on
 * the backend arrive later and are polled.
 */
#include <memory>

#include <QCoroSignal>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/presentation/providers/forfaits/forfaits_providers.h"
#include "app/presentation/widgets/forfaits/ciblage_forfait_editeur.h"
#include "app/presentation/widgets/forfaits/selecteur_ciblage_dialog.h"
#include "platform/state/conteneur.h"
#include "platform/state/expiration_minuteur.h"
#include "platform/state/tache_detachee.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"

// The targeting editor over the real backend, an administrator signed in: the chips' labels from the
// four sources, the selection dialog of each criterion (other list, inactive values, order, emptying),
// the dealers' limit, the shop search; and the dialog's debounced search on its own.
class TestCiblageForfaitEditeur final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void libellesDesPuces();
    void dialoguePaysEtAutreListe();
    void ordreDeSelectionEtVidage();
    void retraitDunePuce();
    void serveurArrete();
    void dealersProposes();
    void rechercheDeBoutiques();
    void rechercheDiffereeEtReponsesPerimees();

private:
    // What one row of the picker showed when it was read. These are copies, so they stay valid
    // after the list has been rebuilt by a click or a search.
    struct Ligne {
        QString id;
        QString nom;
        QString sousTitre;
        bool coche = false;
        // Tells whether the row can be clicked, not whether the country or sector is active: an
        // inactive value kept in the list has an enabled row.
        bool active = false;
    };

    void ouvrirEditeur(const Carte& ciblage);
    QWidget* visible(const QString& nom) const;
    QStringList puces(const QString& cleListe) const;
    QString texteBouton(const QString& cleListe) const;
    QString texteLibelle(const QString& nom) const;
    SelecteurCiblageDialog* ouvrirSelecteur(const QString& cleListe);
    // Reads the rows at the time of the call; after a click or a search it must be called again.
    static QList<Ligne> lignes(SelecteurCiblageDialog* dialogue);
    static QStringList noms(SelecteurCiblageDialog* dialogue);
    static void cliquer(SelecteurCiblageDialog* dialogue, const QString& id);
    static void valider(SelecteurCiblageDialog* dialogue);
    void semerDealer(const QString& id, const QString& nom, const QString& statut);

    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<QWidget> m_hote;
    // Belongs to m_hote, its parent, and is set anew by each ouvrirEditeur(); it must not be used
    // once the host is gone.
    CiblageForfaitEditeur* m_editeur = nullptr;
    // The targeting last given by the editor. Nothing is saved in these tests, so this is where
    // the result of a change is checked.
    CiblageForfait m_ciblage;
    // Number of changes reported by the editor, which shows that a cancelled dialog reports none.
    int m_changements = 0;
};

void TestCiblageForfaitEditeur::init()
{
    m_env = std::make_unique<EnvironnementBoutique>();
    m_env->session().connecterNouveauCompte(Carte{{"supra_admin", true}});
    SessionBackend& s = m_env->session();
    s.semer(QStringLiteral("pays/CM"), Carte{{"nom", "Cameroun"}, {"actif", true}});
    s.semer(QStringLiteral("pays/SN"), Carte{{"nom", "Sénégal"}, {"actif", true}});
    // An inactive country, for the " (désactivé)" mark and for the rule that such a value is
    // offered only where it is already kept.
    s.semer(QStringLiteral("pays/XX"), Carte{{"nom", "Atlantide"}, {"actif", false}});
    // Qt Test runs the functions on a single object, so the counter must be set back by hand.
    m_changements = 0;
}

void TestCiblageForfaitEditeur::cleanup()
{
    // The host goes first, and the editor with it. Detached tasks may still be running by then,
    // and they are given the time to end before the container and the environment are destroyed.
    m_hote.reset();
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_conteneur.reset();
    m_env.reset();
}

// The editor as the plan dialog holds it: each change is stored and given back.
void TestCiblageForfaitEditeur::ouvrirEditeur(const Carte& ciblage)
{
    m_ciblage = CiblageForfait::depuisDonnees(Valeur(ciblage));
    m_conteneur = m_env->nouveauConteneur();
    m_hote = std::make_unique<QWidget>();
    auto* colonne = new QVBoxLayout(m_hote.get());
    // The callback captures this and reads m_editeur when it runs, because the pointer is assigned
    // only after the constructor has returned.
    m_editeur = new CiblageForfaitEditeur(
        *m_conteneur, m_ciblage,
        [this](CiblageForfait nouveau) {
            ++m_changements;
            // Copied here and moved on the next line; the other way round, m_ciblage would take a
            // value already emptied by the move.
            m_ciblage = nouveau;
            m_editeur->afficher(std::move(nouveau));
        },
        m_hote.get());
    colonne->addWidget(m_editeur);
    colonne->addStretch(1);
    m_hote->resize(560, 700);
    m_hote->show();
}

QWidget* TestCiblageForfaitEditeur::visible(const QString& nom) const
{
    // Rebuilding a part can leave hidden widgets with the same name, hence the test of visibility.
    // Null is a normal answer, and qobject_cast passes it on unchanged.
    for (QWidget* w : m_hote->findChildren<QWidget*>(nom))
        if (w->isVisible())
            return w;
    return nullptr;
}

QStringList TestCiblageForfaitEditeur::puces(const QString& cleListe) const
{
    QStringList libelles;
    QWidget* ligne = visible(QStringLiteral("ligne_") + cleListe);
    if (!ligne)
        return {QStringLiteral("(pas de ligne)")};
    for (const QWidget* puce : ligne->findChildren<QWidget*>())
        if (puce->objectName().startsWith(QStringLiteral("puce_")))
            libelles.append(puce->findChild<QLabel*>(QStringLiteral("libellePuce"))->text());
    return libelles;
}

QString TestCiblageForfaitEditeur::texteBouton(const QString& cleListe) const
{
    const auto* bouton = qobject_cast<QToolButton*>(visible(QStringLiteral("choisir_") + cleListe));
    // No visible button gives an empty text, so a QTRY_COMPARE can call this while the row is
    // being rebuilt.
    return bouton ? bouton->text() : QString();
}

// The text of the shown label of that name; a rebuilt part is shown from the event loop.
QString TestCiblageForfaitEditeur::texteLibelle(const QString& nom) const
{
    const auto* libelle = qobject_cast<QLabel*>(visible(nom));
    return libelle ? libelle->text() : QString();
}

SelecteurCiblageDialog* TestCiblageForfaitEditeur::ouvrirSelecteur(const QString& cleListe)
{
    // Waits for the button, clicks it, then waits for a visible dialog, 5 seconds at most each
    // time. It returns null if either is missing, so callers check the result first.
    QToolButton* bouton = nullptr;
    (void)QTest::qWaitFor(
        [&] { return (bouton = qobject_cast<QToolButton*>(visible(QStringLiteral("choisir_") + cleListe))); },
        5000);
    if (!bouton)
        return nullptr;
    bouton->click();
    SelecteurCiblageDialog* dialogue = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            // Pickers closed earlier may still be children of the host; the visible one is the one
            // just opened.
            for (auto* d : m_hote->findChildren<SelecteurCiblageDialog*>())
                if (d->isVisible())
                    dialogue = d;
            return dialogue != nullptr;
        },
        5000);
    return dialogue;
}

QList<TestCiblageForfaitEditeur::Ligne> TestCiblageForfaitEditeur::lignes(SelecteurCiblageDialog* dialogue)
{
    QList<Ligne> liste;
    auto* vue = dialogue->findChild<QListWidget*>(QStringLiteral("elementsCiblage"));
    for (int i = 0; i < vue->count(); ++i) {
        const QListWidgetItem* l = vue->item(i);
        // The item's text can hold several lines: the part before the first break is the name, and
        // a text without a break is taken whole. The id and the subtitle come from the item's
        // data.
        liste.append({l->data(Qt::UserRole).toString(), l->text().section(QLatin1Char('\n'), 0, 0),
                      l->data(Qt::UserRole + 1).toString(), l->checkState() == Qt::Checked,
                      l->flags().testFlag(Qt::ItemIsEnabled)});
    }
    return liste;
}

QStringList TestCiblageForfaitEditeur::noms(SelecteurCiblageDialog* dialogue)
{
    QStringList liste;
    for (const Ligne& l : lignes(dialogue))
        liste.append(l.nom);
    return liste;
}

void TestCiblageForfaitEditeur::cliquer(SelecteurCiblageDialog* dialogue, const QString& id)
{
    auto* vue = dialogue->findChild<QListWidget*>(QStringLiteral("elementsCiblage"));
    for (int i = 0; i < vue->count(); ++i)
        if (vue->item(i)->data(Qt::UserRole).toString() == id) {
            // A real mouse click and not setCheckState(), so that a disabled row refuses it as it
            // would for a user.
            QTest::mouseClick(vue->viewport(), Qt::LeftButton, {},
                              vue->visualItemRect(vue->item(i)).center());
            // The list may be rebuilt after the click; the event loop gets a turn, and the loop is
            // then left without touching the items again.
            QTest::qWait(0);
            return;
        }
    // QFAIL leaves this helper only: the test is marked as failed, but the caller goes on with its
    // next line.
    QFAIL(qPrintable(QStringLiteral("pas de ligne ") + id));
}

void TestCiblageForfaitEditeur::valider(SelecteurCiblageDialog* dialogue)
{
    dialogue->findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    // Waits until the dialog is hidden, so that the next ouvrirSelecteur() cannot pick it up by
    // mistake.
    QTRY_VERIFY(!dialogue->isVisible());
}

void TestCiblageForfaitEditeur::semerDealer(const QString& id, const QString& nom, const QString& statut)
{
    // Both statut_cycle_vie and type say "dealer"; the tests vary just the status and the name.
    m_env->session().semer(
        QStringLiteral("reseau/") + id,
        Carte{{"statut_cycle_vie", "dealer"}, {"type", "dealer"}, {"statut", statut}, {"nom", nom}});
}

// Every chip reads its source's label: an inactive country or sector is marked, a deleted shop reads
// "introuvable (…)"; a targeting that is not empty opens the section.
void TestCiblageForfaitEditeur::libellesDesPuces()
{
    SessionBackend& s = m_env->session();
    s.semer(QStringLiteral("secteurs_activite/s1"), Carte{{"nom", "Restauration"}, {"actif", true}});
    s.semer(QStringLiteral("secteurs_activite/s2"), Carte{{"nom", "Coiffure"}, {"actif", false}});
    semerDealer(QStringLiteral("d1"), QStringLiteral("Bakary"), QStringLiteral("actif"));
    s.semer(QStringLiteral("boutiques/b1"), Carte{{"nom_enc", "Chez Awa"}});
    // "abcdefgh" is seeded nowhere: it plays the deleted shop and is cut after six characters in
    // its label.
    ouvrirEditeur(Carte{{"pays_inclus", listeTextes({"CM", "XX"})},
                        {"secteurs_inclus", listeTextes({"s1"})},
                        {"secteurs_exclus", listeTextes({"s2"})},
                        {"dealers_inclus", listeTextes({"d1"})},
                        {"boutiques_incluses", listeTextes({"b1", "abcdefgh"})}});
    QVERIFY(qobject_cast<QToolButton*>(visible(QStringLiteral("sectionCiblage")))->isChecked());
    // Before the sources answer.
    QCOMPARE(puces(QStringLiteral("dealers_inclus")), QStringList{"Chargement…"});
    // One waiting label for each id, read before the event loop has run, so no answer can have
    // arrived yet.
    QCOMPARE(puces(QStringLiteral("boutiques_incluses")), (QStringList{"Chargement…", "Chargement…"}));
    QTRY_COMPARE(puces(QStringLiteral("boutiques_incluses")),
                 (QStringList{"Chez Awa", "introuvable (abcdef…)"}));
    QTRY_COMPARE(puces(QStringLiteral("secteurs_exclus")), QStringList{"Coiffure (inactif)"});
    QTRY_COMPARE(puces(QStringLiteral("dealers_inclus")), QStringList{"Bakary"});
    QTRY_COMPARE(puces(QStringLiteral("pays_inclus")), (QStringList{"Cameroun", "Atlantide (désactivé)"}));
    // Read without waiting: the sectors' names were already there for the excluded list checked
    // above.
    QCOMPARE(puces(QStringLiteral("secteurs_inclus")), QStringList{"Restauration"});
    // The button tells a filled list, "Modifier…", from an empty one, "Choisir…".
    QCOMPARE(texteBouton(QStringLiteral("pays_inclus")), QStringLiteral("Modifier…"));
    QCOMPARE(texteBouton(QStringLiteral("pays_exclus")), QStringLiteral("Choisir…"));
    QVERIFY(!visible(QStringLiteral("conflitCiblage")));
    QTRY_COMPARE(texteLibelle(QStringLiteral("resumeCiblage")), m_ciblage.resume());
    capturerEcran(m_hote.get(), QStringLiteral("ciblage_forfait_editeur"));

    // Only active sectors are offered; the inactive one kept in the list comes first, ticked.
    SelecteurCiblageDialog* secteurs = ouvrirSelecteur(QStringLiteral("secteurs_exclus"));
    QVERIFY(secteurs);
    QCOMPARE(noms(secteurs), (QStringList{"Coiffure (inactif)", "Restauration"}));
    QVERIFY(lignes(secteurs).at(0).coche);
    // "Restauration" is in the authorised sectors, so the excluded list shows it but does not let
    // it be ticked.
    QVERIFY(!lignes(secteurs).at(1).active);
    secteurs->reject();

    ouvrirEditeur(Carte());
    QVERIFY(!qobject_cast<QToolButton*>(visible(QStringLiteral("sectionCiblage")))->isChecked());
    // An empty targeting leaves the section closed, so its rows are not visible until the header
    // is clicked.
    QVERIFY(!visible(QStringLiteral("ligne_pays_inclus")));
    QCOMPARE(texteLibelle(QStringLiteral("sousTitreCiblage")), QStringLiteral("Vide = proposé à tous"));
}

// A value of the other list is listed disabled ("Déjà dans l'autre liste"), ticked when it is in both;
// an inactive country kept in the list comes first, ticked, marked " (désactivé)".
void TestCiblageForfaitEditeur::dialoguePaysEtAutreListe()
{
    // Three cases at once: CM is in both lists, XX only in the authorised one and SN only in the
    // excluded one.
    ouvrirEditeur(
        Carte{{"pays_inclus", listeTextes({"CM", "XX"})}, {"pays_exclus", listeTextes({"SN", "CM"})}});
    QTRY_COMPARE(texteLibelle(QStringLiteral("conflitCiblage")),
                 QStringLiteral("Une même valeur ne peut pas être autorisée et exclue : Pays."));
    QTRY_COMPARE(puces(QStringLiteral("pays_inclus")), (QStringList{"Cameroun", "Atlantide (désactivé)"}));

    SelecteurCiblageDialog* exclus = ouvrirSelecteur(QStringLiteral("pays_exclus"));
    QVERIFY(exclus);
    QCOMPARE(exclus->findChild<QLabel*>(QStringLiteral("titreDialogue"))->text(),
             QStringLiteral("Pays — Exclus"));
    QVERIFY(!exclus->findChild<QLabel*>(QStringLiteral("aideRecherche")));
    const QList<Ligne> lignesExclus = lignes(exclus);
    // Only the first two rows are compared. The excluded list is stored as SN, CM, yet Cameroun
    // comes first: rows do not follow the stored order.
    QCOMPARE(noms(exclus).mid(0, 2), (QStringList{"Cameroun", "Sénégal"}));
    QCOMPARE(lignesExclus.at(0).sousTitre, QStringLiteral("Déjà dans l'autre liste"));
    QVERIFY(lignesExclus.at(0).coche && !lignesExclus.at(0).active);
    QCOMPARE(lignesExclus.at(1).sousTitre, QStringLiteral("SN"));
    // SN is in this list alone, so it is ticked and can still be unticked; its subtitle is the
    // country code.
    QVERIFY(lignesExclus.at(1).coche && lignesExclus.at(1).active);
    // An inactive country is not offered in a list that does not hold it, even though the other
    // list does.
    QVERIFY(!noms(exclus).contains(QStringLiteral("Atlantide (désactivé)")));
    capturerEcran(exclus, QStringLiteral("selecteur_ciblage_pays"));
    exclus->findChild<QAbstractButton*>(QStringLiteral("annuler"))->click();
    QTRY_VERIFY(!exclus->isVisible());

    SelecteurCiblageDialog* autorises = ouvrirSelecteur(QStringLiteral("pays_inclus"));
    QVERIFY(autorises);
    const QList<Ligne> lignesAutorises = lignes(autorises);
    // XX is second in the stored list but first here, because inactive values kept in the list go
    // before the offered ones.
    QCOMPARE(lignesAutorises.at(0).nom, QStringLiteral("Atlantide (désactivé)"));
    QVERIFY(lignesAutorises.at(0).coche && lignesAutorises.at(0).active);
    QCOMPARE(lignesAutorises.at(1).nom, QStringLiteral("Cameroun"));
    QVERIFY(lignesAutorises.at(1).coche && !lignesAutorises.at(1).active);
    // A disabled row does not toggle.
    cliquer(autorises, QStringLiteral("CM"));
    QVERIFY(lignes(autorises).at(1).coche);
    valider(autorises);
    // Validated without a change, the list keeps its values and their order, with CM still in it
    // although its row was disabled.
    QCOMPARE(m_ciblage.liste(QStringLiteral("pays_inclus")), (QStringList{"CM", "XX"}));
}

// Ticked values are kept in the order they were ticked; the local filter ignores case and accents;
// unticking everything removes the list and the button reads "Choisir…" again.
void TestCiblageForfaitEditeur::ordreDeSelectionEtVidage()
{
    ouvrirEditeur(Carte{{"pays_inclus", listeTextes({"XX"})}});
    QTRY_COMPARE(puces(QStringLiteral("pays_inclus")), QStringList{"Atlantide (désactivé)"});
    SelecteurCiblageDialog* dialogue = ouvrirSelecteur(QStringLiteral("pays_inclus"));
    QVERIFY(dialogue);
    auto* saisie = dialogue->findChild<QLineEdit*>(QStringLiteral("rechercheCiblage"));
    QCOMPARE(saisie->placeholderText(), QStringLiteral("Rechercher…"));
    QTest::keyClicks(saisie, QStringLiteral("SENE"));
    // "SENE" finds "Sénégal". "Atlantide" does not match but stays: an inactive value kept in the
    // list is shown whatever the filter.
    QCOMPARE(noms(dialogue), (QStringList{"Atlantide (désactivé)", "Sénégal"}));
    cliquer(dialogue, QStringLiteral("SN"));
    saisie->clear();
    QTest::keyClicks(saisie, QStringLiteral("zzz"));
    // SN is ticked by now and yet filtered out, since it is an offered country; its tick is
    // remembered, as the final list shows.
    QTRY_COMPARE(noms(dialogue), QStringList{"Atlantide (désactivé)"});
    // Once unticked, the inactive country has no place left in the dialog: its row goes, and
    // "Aucun résultat." takes over.
    cliquer(dialogue, QStringLiteral("XX"));
    QTRY_VERIFY(noms(dialogue).isEmpty());
    QVERIFY(dialogue->findChild<QLabel*>(QStringLiteral("aucunElementCiblage"))->isVisible());
    QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("aucunElementCiblage"))->text(),
             QStringLiteral("Aucun résultat."));
    saisie->clear();
    cliquer(dialogue, QStringLiteral("CM"));
    valider(dialogue);
    // SN was ticked before CM, so it comes first; XX was unticked on the way.
    QCOMPARE(m_ciblage.liste(QStringLiteral("pays_inclus")), (QStringList{"SN", "CM"}));
    QTRY_COMPARE(puces(QStringLiteral("pays_inclus")), (QStringList{"Sénégal", "Cameroun"}));

    dialogue = ouvrirSelecteur(QStringLiteral("pays_inclus"));
    QVERIFY(dialogue);
    cliquer(dialogue, QStringLiteral("SN"));
    cliquer(dialogue, QStringLiteral("CM"));
    valider(dialogue);
    QVERIFY(m_ciblage.liste(QStringLiteral("pays_inclus")).isEmpty());
    QVERIFY(m_ciblage.estVide());
    QTRY_COMPARE(texteBouton(QStringLiteral("pays_inclus")), QStringLiteral("Choisir…"));
    // An empty list and not the "(pas de ligne)" marker: the row is still there, without chips.
    QCOMPARE(puces(QStringLiteral("pays_inclus")), QStringList());

    // A dialog closed without "Valider" changes nothing.
    const int avant = m_changements;
    dialogue = ouvrirSelecteur(QStringLiteral("pays_inclus"));
    QVERIFY(dialogue);
    cliquer(dialogue, QStringLiteral("SN"));
    dialogue->reject();
    // A change reported late, from the event loop, would be counted here as well.
    QTest::qWait(0);
    QCOMPARE(m_changements, avant);
    QVERIFY(m_ciblage.estVide());
}

void TestCiblageForfaitEditeur::retraitDunePuce()
{
    ouvrirEditeur(Carte{{"pays_inclus", listeTextes({"CM", "SN"})}, {"pays_exclus", listeTextes({"CM"})}});
    QTRY_VERIFY(visible(QStringLiteral("conflitCiblage")));
    QWidget* puce = visible(QStringLiteral("puce_pays_inclus_CM"));
    QVERIFY(puce);
    puce->findChild<QToolButton*>(QStringLiteral("retirer"))->click();
    // Removing the chip changes m_ciblage within the click. CM leaves the authorised list only;
    // the excluded one keeps it, which is enough to end the conflict.
    QCOMPARE(m_ciblage.liste(QStringLiteral("pays_inclus")), QStringList{"SN"});
    QCOMPARE(m_ciblage.liste(QStringLiteral("pays_exclus")), QStringList{"CM"});
    QTRY_COMPARE(puces(QStringLiteral("pays_inclus")), QStringList{"Sénégal"});
    QVERIFY(!visible(QStringLiteral("conflitCiblage")));
}

// With the server stopped the shop names cannot be read: the chips read "introuvable (…)" rather than
// waiting.
void TestCiblageForfaitEditeur::serveurArrete()
{
    m_env->session().semer(QStringLiteral("boutiques/b1"), Carte{{"nom_enc", "Chez Awa"}});
    // The shop exists, but the server is stopped before the editor opens, so its name is never
    // read; "b1" is short enough to appear whole in the label.
    m_env->session().backend().arreter();
    ouvrirEditeur(Carte{{"boutiques_incluses", listeTextes({"b1"})}});
    QTRY_COMPARE(puces(QStringLiteral("boutiques_incluses")), QStringList{"introuvable (b1)"});
    m_env->session().backend().redemarrer();
}

// Suspended dealers are not offered, a nameless one is "Sans nom"; a dealer query that came back full
// shows the limit's notice even when fewer dealers are kept.
void TestCiblageForfaitEditeur::dealersProposes()
{
    semerDealer(QStringLiteral("d1"), QStringLiteral("Bakary"), QStringLiteral("actif"));
    semerDealer(QStringLiteral("d2"), QStringLiteral("Awa"), QStringLiteral("suspendu"));
    semerDealer(QStringLiteral("d3"), QStringLiteral(" "), QStringLiteral("actif"));
    ouvrirEditeur(Carte());
    // With an empty targeting the section starts closed, and ouvrirSelecteur() needs its buttons
    // visible.
    qobject_cast<QToolButton*>(visible(QStringLiteral("sectionCiblage")))->click();
    // The dealers must have arrived before the picker opens, so that its rows can be compared
    // without waiting.
    QTRY_VERIFY(m_conteneur->lire(dealersCiblageProvider).aDonnee());
    SelecteurCiblageDialog* dialogue = ouvrirSelecteur(QStringLiteral("dealers_inclus"));
    QVERIFY(dialogue);
    QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("titreDialogue"))->text(),
             QStringLiteral("Dealers — Autorisés"));
    QCOMPARE(noms(dialogue), (QStringList{"Bakary", "Sans nom"}));
    // The notice is absent, not just hidden, while the answer is below the limit.
    QVERIFY(!dialogue->findChild<QLabel*>(QStringLiteral("avisCiblage")));
    dialogue->reject();

    // The three dealers above and these 197 make 200, a full answer, though only two of them are
    // active.
    for (int i = 0; i < 197; ++i)
        semerDealer(QStringLiteral("s%1").arg(i), QStringLiteral("S"), QStringLiteral("suspendu"));
    // The provider already has a value here, so it can be dereferenced while its flag is awaited.
    QTRY_VERIFY(m_conteneur->lire(dealersCiblageProvider).valeur()->tronque);
    dialogue = ouvrirSelecteur(QStringLiteral("dealers_exclus"));
    QVERIFY(dialogue);
    QCOMPARE(noms(dialogue), (QStringList{"Bakary", "Sans nom"}));
    QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("avisCiblage"))->text(),
             QStringLiteral("La liste est limitée à 200 dealers : certains peuvent ne pas apparaître."));
    cliquer(dialogue, QStringLiteral("d3"));
    valider(dialogue);
    QTRY_COMPARE(puces(QStringLiteral("dealers_exclus")), QStringList{"Sans nom"});
}

// Shops are searched by the start of their name; a ticked one goes first and its chip takes the name
// found, with no further read.
void TestCiblageForfaitEditeur::rechercheDeBoutiques()
{
    SessionBackend& s = m_env->session();
    // The id is longer than six characters on purpose: its row shows "b1-awa…" as subtitle.
    s.semer(QStringLiteral("boutiques/b1-awa-0001"), Carte{{"nom_enc", "Boutique Awa"}});
    s.semer(QStringLiteral("boutiques/b2"), Carte{{"nom_enc", "boulangerie"}});
    s.semer(QStringLiteral("boutiques/b3"), Carte{{"nom_enc", "BOUCHERIE"}});
    ouvrirEditeur(Carte());
    qobject_cast<QToolButton*>(visible(QStringLiteral("sectionCiblage")))->click();
    SelecteurCiblageDialog* dialogue = ouvrirSelecteur(QStringLiteral("boutiques_incluses"));
    QVERIFY(dialogue);
    auto* saisie = dialogue->findChild<QLineEdit*>(QStringLiteral("rechercheCiblage"));
    QCOMPARE(saisie->placeholderText(), QStringLiteral("Début du nom de la boutique…"));
    QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("aideRecherche"))->text(),
             QStringLiteral("Recherche par début de nom, 20 résultats au maximum."));
    // Before anything is typed, the empty list invites a search and does not claim that there is
    // no result.
    QCOMPARE(dialogue->findChild<QLabel*>(QStringLiteral("aucunElementCiblage"))->text(),
             QStringLiteral("Tapez le début d'un nom."));
    QTest::keyClicks(saisie, QStringLiteral("bou"));
    // "BOUCHERIE" is missing, because the search tries "bou" and "Bou" but no other mix of
    // capitals.
    QTRY_COMPARE(noms(dialogue), (QStringList{"boulangerie", "Boutique Awa"}));
    QCOMPARE(lignes(dialogue).at(1).sousTitre, QStringLiteral("b1-awa…"));
    cliquer(dialogue, QStringLiteral("b1-awa-0001"));
    QTRY_COMPARE(noms(dialogue), (QStringList{"Boutique Awa", "boulangerie"}));
    QVERIFY(lignes(dialogue).at(0).coche);
    valider(dialogue);
    QCOMPARE(m_ciblage.liste(QStringLiteral("boutiques_incluses")), QStringList{"b1-awa-0001"});
    QTRY_COMPARE(puces(QStringLiteral("boutiques_incluses")), QStringList{"Boutique Awa"});

    // In the exclude dialog the included shop is listed first, disabled.
    dialogue = ouvrirSelecteur(QStringLiteral("boutiques_exclues"));
    QVERIFY(dialogue);
    QTest::keyClicks(dialogue->findChild<QLineEdit*>(QStringLiteral("rechercheCiblage")),
                     QStringLiteral("Bou"));
    // The included shop is also what the search finds, and it must appear once, not twice;
    // "boulangerie" does not start with a capital B.
    QTRY_COMPARE(noms(dialogue), QStringList{"Boutique Awa"});
    QVERIFY(!lignes(dialogue).at(0).active);
    QCOMPARE(lignes(dialogue).at(0).sousTitre, QStringLiteral("Déjà dans l'autre liste"));
    dialogue->reject();
}

// The search runs once, 400 ms after the last keystroke; an answer that comes back after a newer search
// started is dropped; a failure shows its message and keeps the selection; an emptied field empties the
// results, even when an answer is still on its way.
void TestCiblageForfaitEditeur::rechercheDiffereeEtReponsesPerimees()
{
    // The search function and the test share these three through shared pointers: the texts
    // searched, the timer that holds an answer back, and the number of answers let go.
    auto appels = std::make_shared<QStringList>();
    // Works as a gate: until the test starts this timer, a search for "lent" stays suspended.
    auto porte = std::make_shared<QTimer>();
    auto liberes = std::make_shared<int>(0);
    porte->setSingleShot(true);
    OptionsSelecteurCiblage options;
    options.titre = QStringLiteral("Boutiques — Autorisés");
    options.selectionInitiale = {QStringLiteral("b9")};
    options.libelle = [](const QString&) { return QStringLiteral("Chez Bintou"); };
    // The text is taken by value, so the coroutine keeps its own copy while it is suspended.
    options.rechercher = [appels, porte, liberes](QString texte) -> QCoro::Task<QList<ChoixCiblage>> {
        appels->append(texte);
        if (texte == QLatin1String("lent")) {
            co_await prochaineExpiration(*porte);
            // Lets the test wait until the late answer has really resumed; without it, the check
            // that follows could pass because nothing had come back yet.
            ++*liberes;
            co_return QList<ChoixCiblage>{{QStringLiteral("p1"), QStringLiteral("Périmé"), std::nullopt}};
        }
        if (texte == QLatin1String("panne"))
            throw Erreur(QStringLiteral("réseau coupé"));
        // The result carries the text searched, so the row shows which search it comes from.
        co_return QList<ChoixCiblage>{{QStringLiteral("f1"), texte + QStringLiteral(" frais"), std::nullopt}};
    };
    SelecteurCiblageDialog dialogue(std::move(options));
    dialogue.show();
    auto* saisie = dialogue.findChild<QLineEdit*>(QStringLiteral("rechercheCiblage"));
    // The initial selection is listed before any search, with the name given by libelle.
    QCOMPARE(noms(&dialogue), QStringList{"Chez Bintou"});

    QTest::keyClicks(saisie, QStringLiteral("lent"));
    // Four key presses but a single call with the whole word, so the partial texts are not
    // searched.
    QTRY_COMPARE(*appels, QStringList{"lent"});
    QVERIFY(dialogue.findChild<QWidget*>(QStringLiteral("rechercheEnCours"))->isVisible());
    saisie->clear();
    // The second search starts while the first is still held at the gate, so the answers come back
    // in the reverse order of the calls.
    QTest::keyClicks(saisie, QStringLiteral("vite"));
    QTRY_COMPARE(noms(&dialogue), (QStringList{"Chez Bintou", "vite frais"}));
    QCOMPARE(*appels, (QStringList{"lent", "vite"}));
    // Now the late answer is released. If it were accepted, "Périmé" would replace "vite frais".
    porte->start(0);
    QTRY_COMPARE(*liberes, 1);
    QCOMPARE(noms(&dialogue), (QStringList{"Chez Bintou", "vite frais"}));

    saisie->clear();
    QTest::keyClicks(saisie, QStringLiteral("panne"));
    QTRY_VERIFY(dialogue.findChild<QLabel*>(QStringLiteral("erreurRecherche"))->isVisible());
    QCOMPARE(dialogue.findChild<QLabel*>(QStringLiteral("erreurRecherche"))->text(),
             QStringLiteral("Recherche impossible pour le moment."));
    QVERIFY(!dialogue.findChild<QWidget*>(QStringLiteral("rechercheEnCours"))->isVisible());
    // A failed search leaves the earlier results in place next to the selection.
    QCOMPARE(noms(&dialogue), (QStringList{"Chez Bintou", "vite frais"}));

    saisie->clear();
    QTest::keyClicks(saisie, QStringLiteral("lent"));
    // The fourth call after "lent", "vite" and "panne": clearing the field in between started no
    // search.
    QTRY_COMPARE(appels->size(), 4);
    saisie->clear();
    // The answer is still held back here, so the results go because the field is empty; the old
    // error message goes as well.
    QTRY_COMPARE(noms(&dialogue), QStringList{"Chez Bintou"});
    QVERIFY(!dialogue.findChild<QLabel*>(QStringLiteral("erreurRecherche"))->isVisible());
    porte->start(0);
    // Releases the second "lent" after the field was emptied; it must not bring any row back.
    QTRY_COMPARE(*liberes, 2);
    QCOMPARE(noms(&dialogue), QStringList{"Chez Bintou"});
    QCOMPARE(appels->size(), 4);

    dialogue.findChild<QAbstractButton*>(QStringLiteral("valider"))->click();
    // The result is checked before it is dereferenced. It keeps b9, selected from the start, and
    // gives its label along with its id.
    QVERIFY(dialogue.resultat());
    QCOMPARE(dialogue.resultat()->ids, QStringList{"b9"});
    QCOMPARE(dialogue.resultat()->libelles.value(QStringLiteral("b9")), QStringLiteral("Chez Bintou"));
}

// The dialogs need a QApplication, which this macro provides.
QTEST_MAIN(TestCiblageForfaitEditeur)
#include "test_ciblage_forfait_editeur.moc"
