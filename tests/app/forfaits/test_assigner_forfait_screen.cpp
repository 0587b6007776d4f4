/*
 * Drives the plan assignment view as an administrator would and checks both the widgets and the
 * document stored by the real backend. init() seeds a shop and four plans; each test then connects
 * an account, calls ouvrir() and waits for the view, because its content arrives asynchronously.
 * The account must come before ouvrir(), since its rights decide whether the view shows pickers or
 * a refusal.
 */
#include <memory>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/presentation/screens/forfaits/assigner_forfait_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "platform/state/conteneur.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

namespace
{

// Gives null while the field is not visible or is of another type, so a test has to wait for it
// before using the result.
SearchSelectField* champ(QWidget* racine, const QString& nom)
{
    return qobject_cast<SearchSelectField*>(visible(racine, nom));
}

} // namespace

// The administrators' plan assignment view on the real backend and its assignerForfaitAdmin.
class TestAssignerForfaitScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void init();
    void cleanup();
    void assignationSelonLeCiblage();
    void complementsDeLaBoutique();
    void accesRestreint();

private:
    void ouvrir();

    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<QWidget> m_fenetre;
    // Owned by m_fenetre as its child: it is never deleted here, and it is valid only from
    // ouvrir() until the window is reset.
    AssignerForfaitScreen* m_ecran = nullptr;
};

void TestAssignerForfaitScreen::init()
{
    m_env = std::make_unique<EnvironnementBoutique>();
    SessionBackend& s = m_env->session();
    s.semer(QStringLiteral("boutiques/b1"),
            Carte{{"nom_enc", "Chez Awa"}, {"secteur", "Restauration"}, {"pays_code", "CM"}});
    // Four plans for four outcomes: pro fits the shop, sauf-cm excludes its country CM, libre is
    // freemium and vieux is inactive.
    s.semer(QStringLiteral("forfaits/pro"), Carte{{"nom", "Pro"}});
    s.semer(QStringLiteral("forfaits/sauf-cm"),
            Carte{{"nom", "Hors Cameroun"},
                  {"ciblage", Carte{{"pays_exclus", listeTextes({QStringLiteral("CM")})}}}});
    s.semer(QStringLiteral("forfaits/libre"), Carte{{"nom", "Libre"}, {"est_freemium", true}});
    s.semer(QStringLiteral("forfaits/vieux"), Carte{{"nom", "Vieux"}, {"statut", "inactif"}});
}

void TestAssignerForfaitScreen::cleanup()
{
    // The order matters: the view uses the container, and the container comes from the
    // environment, so they go from the user to the used.
    m_fenetre.reset();
    m_conteneur.reset();
    m_env.reset();
}

void TestAssignerForfaitScreen::ouvrir()
{
    m_conteneur = m_env->nouveauConteneur();
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(1366, 768);
    // The container is passed by reference and must outlive the view; the window takes ownership
    // through the parent argument.
    m_ecran = new AssignerForfaitScreen(*m_conteneur, m_fenetre.get());
    m_ecran->resize(m_fenetre->size());
    m_fenetre->show();
}

// A plan the chosen shop's targeting excludes is cleared and counted; freemium and inactive plans never
// show; the assignment without end stores the plan without expiry and empties the pickers.
void TestAssignerForfaitScreen::assignationSelonLeCiblage()
{
    m_env->session().connecterNouveauCompte(Carte{{"supra_admin", true}});
    ouvrir();
    // Two of the four seeded plans remain, pro and sauf-cm. The null check comes first because the
    // picker does not exist until the data is loaded, and the long timeout covers that first load.
    QTRY_VERIFY_WITH_TIMEOUT(champ(m_ecran, QStringLiteral("choixForfait")) &&
                                 champ(m_ecran, QStringLiteral("choixForfait"))->itemsProposes().size() == 2,
                             15000);
    QCOMPARE(champ(m_ecran, QStringLiteral("choixBoutique"))->itemsProposes().front().nom,
             QStringLiteral("Chez Awa — Restauration — b1"));
    // Emitting the field's signal replaces picking an entry in its list. No shop is chosen yet, so
    // the excluded plan can still be selected.
    emit champ(m_ecran, QStringLiteral("choixForfait"))->idChoisi(QStringLiteral("sauf-cm"));
    QTRY_COMPARE(champ(m_ecran, QStringLiteral("choixForfait"))->texteAffiche(),
                 QStringLiteral("Hors Cameroun"));
    // The shop is in CM, which sauf-cm excludes: the plan picked before is cleared, one plan is
    // counted as not offered and only Pro is left.
    emit champ(m_ecran, QStringLiteral("choixBoutique"))->idChoisi(QStringLiteral("b1"));
    QTRY_COMPARE(texte(m_ecran, QStringLiteral("nonProposes")),
                 QStringLiteral("1 forfait(s) non proposé(s) à cette boutique (ciblage)"));
    QCOMPARE(champ(m_ecran, QStringLiteral("choixForfait"))->texteAffiche(), QStringLiteral("Rechercher..."));
    QCOMPARE(champ(m_ecran, QStringLiteral("choixForfait"))->itemsProposes().size(), 1);

    emit champ(m_ecran, QStringLiteral("choixForfait"))->idChoisi(QStringLiteral("pro"));
    QTRY_VERIFY(visible(m_ecran, QStringLiteral("assigner")));
    // Kept to check that a successful assignment leaves the start date as it was, while shop and
    // plan are emptied.
    const QString debut = qobject_cast<QPushButton*>(visible(m_ecran, QStringLiteral("debut")))->text();
    QTest::mouseClick(visible(m_ecran, QStringLiteral("assigner")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("succesAssignation")),
                              QStringLiteral("Forfait assigné avec succès."), 10000);
    const Carte boutique = *m_env->session().lireStocke(QStringLiteral("boutiques/b1"));
    QCOMPARE(boutique.valeur(QStringLiteral("forfait_id")).versTexte(), QStringLiteral("pro"));
    // No end date was chosen, so the field must be absent from the stored shop.
    QVERIFY(!boutique.contient(QStringLiteral("forfait_expire_le")));
    QCOMPARE(champ(m_ecran, QStringLiteral("choixBoutique"))->texteAffiche(),
             QStringLiteral("Rechercher..."));
    QCOMPARE(champ(m_ecran, QStringLiteral("choixForfait"))->texteAffiche(), QStringLiteral("Rechercher..."));
    QCOMPARE(qobject_cast<QPushButton*>(visible(m_ecran, QStringLiteral("fin")))->text(),
             QStringLiteral("Fin (optionnel)"));
    QCOMPARE(qobject_cast<QPushButton*>(visible(m_ecran, QStringLiteral("debut")))->text(), debut);
    capturerEcran(m_fenetre.get(), QStringLiteral("assigner_forfait_succes"));

    // The pickers were emptied by the success, so this second click is refused. The message is
    // compared without waiting because it must appear during the click itself.
    QTest::mouseClick(visible(m_ecran, QStringLiteral("assigner")), Qt::LeftButton);
    QCOMPARE(texte(m_ecran, QStringLiteral("erreurAssignation")),
             QStringLiteral("Sélectionnez une boutique et un forfait."));
}

// The chosen shop's add-ons follow its document; an ended one says so and its removal takes every equal
// element.
void TestAssignerForfaitScreen::complementsDeLaBoutique()
{
    SessionBackend& s = m_env->session();
    // This add-on ended one day after its start, 1700086400 - 1700000000 = 86400 seconds, and both
    // dates are past. It is seeded twice, around the open one, to test the removal of equal
    // elements.
    const Carte fini{{"addon_id", "stock"},
                     {"date_debut", Horodatage(1700000000, 0)},
                     {"date_fin", Horodatage(1700086400, 0)}};
    const Carte ouvert{
        {"addon_id", "caisse"}, {"date_debut", Horodatage(1700000000, 0)}, {"date_fin", Valeur()}};
    s.semer(QStringLiteral("addons_forfait/stock"), Carte{{"nom", "Stock"}});
    // Seeds the shop of init() again, this time with its add-ons.
    s.semer(
        QStringLiteral("boutiques/b1"),
        Carte{{"nom_enc", "Chez Awa"}, {"addons_actifs", Liste{Valeur(fini), Valeur(ouvert), Valeur(fini)}}});
    s.connecterNouveauCompte(Carte{{"admin_delegue", true}});
    ouvrir();
    QTRY_VERIFY_WITH_TIMEOUT(champ(m_ecran, QStringLiteral("choixBoutique")), 15000);
    emit champ(m_ecran, QStringLiteral("choixBoutique"))->idChoisi(QStringLiteral("b1"));
    // The third entry proves that equal add-ons are listed separately, one row per element.
    QTRY_VERIFY(visible(m_ecran, QStringLiteral("addon_2")));
    // The add-on's name replaces its id once the add-ons are read.
    const auto titrePremier = [this] {
        // Looked up again at each attempt instead of being kept, and an absent row gives an empty
        // text, so the wait goes on.
        QWidget* w = visible(m_ecran, QStringLiteral("addon_0"));
        return w ? texte(w, QStringLiteral("titre")) : QString();
    };
    QTRY_COMPARE(titrePremier(), QStringLiteral("Stock"));
    QWidget* premier = visible(m_ecran, QStringLiteral("addon_0"));
    QVERIFY(texte(premier, QStringLiteral("sousTitre")).endsWith(QStringLiteral(" (expiré)")));
    // No add-on document exists for caisse, so its id stays as the title; its null end date reads
    // "sans fin".
    QCOMPARE(texte(visible(m_ecran, QStringLiteral("addon_1")), QStringLiteral("titre")),
             QStringLiteral("caisse"));
    QVERIFY(texte(visible(m_ecran, QStringLiteral("addon_1")), QStringLiteral("sousTitre"))
                .contains(u"sans fin"));
    capturerEcran(m_fenetre.get(), QStringLiteral("assigner_forfait_addons"));

    QTest::mouseClick(premier->findChild<QWidget*>(QStringLiteral("retirer")), Qt::LeftButton);
    // Removing the first row takes out both equal elements: 3 - 2 leaves only caisse in the stored
    // list.
    QTRY_VERIFY_WITH_TIMEOUT(s.lireStocke(QStringLiteral("boutiques/b1"))
                                     ->valeur(QStringLiteral("addons_actifs"))
                                     .liste()
                                     .size() == 1,
                             10000);
    // The view must follow the stored document without being reopened: with one add-on left, the
    // second row disappears.
    QTRY_VERIFY(!visible(m_ecran, QStringLiteral("addon_1")));
}

void TestAssignerForfaitScreen::accesRestreint()
{
    // A shop owner without an administrator claim gets the refusal text in place of the form.
    m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    ouvrir();
    QTRY_COMPARE_WITH_TIMEOUT(texte(m_ecran, QStringLiteral("etatAssignation")),
                              QStringLiteral("— Accès restreint —"), 15000);
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestAssignerForfaitScreen)
#include "test_assigner_forfait_screen.moc"
