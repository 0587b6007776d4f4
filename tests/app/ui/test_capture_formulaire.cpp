/*
 * Lays out one page of form controls in contrasting states (empty, filled, masked with an error,
 * disabled), shows it and saves a capture. The checks cover only that a non-empty file was
 * written; nothing compares its content, so the look has to be judged by eye. The widgets are
 * created with the page as parent and placed in its column from top to bottom, which is the order
 * seen in the image.
 */
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/constants/app_countries.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_phone_field.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/barcode_scan_button.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/money/selecteur_periode.h"
#include "platform/system/horloge.h"
#include "tests/support/capture_ecran.h"

// A form made of every control of the kit, saved as screens/formulaire_kit.png for review.
class TestCaptureFormulaire final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::appliquer(); }
    void formulaire();
};

void TestCaptureFormulaire::formulaire()
{
    QWidget page;
    // With 24 px margins, the column has 520 − 48 = 472 px of width.
    page.resize(520, 1040);
    auto* colonne = new QVBoxLayout(&page);
    colonne->setContentsMargins(24, 24, 24, 24);
    colonne->setSpacing(14);

    auto* titre = new QLabel(QStringLiteral("Nouveau client"), &page);
    appliquerStyleTexte(titre, AppTextStyles::titre());
    colonne->addWidget(titre);

    auto* nom = new AppTextField(QStringLiteral("Nom"), &page);
    nom->definirIndication(QStringLiteral("Nom du client"));
    colonne->addWidget(nom);
    auto* motDePasse = new AppTextField(QStringLiteral("Code PIN"), &page);
    motDePasse->definirTexte(QStringLiteral("1234"));
    motDePasse->definirSaisieMasquee(true);
    // The error is set directly, so the message appears without any validation having to run.
    motDePasse->definirErreur(QStringLiteral("Le code doit contenir 6 chiffres."));
    colonne->addWidget(motDePasse);
    auto* inactif = new AppTextField(QStringLiteral("Référence"), &page);
    inactif->definirTexte(QStringLiteral("CL-2024-0007"));
    inactif->setEnabled(false);
    colonne->addWidget(inactif);

    // first() needs a non-empty country list.
    colonne->addWidget(
        new AppPhoneField(AppCountry::liste().first(), QStringLiteral("+237 699 12 34 56"), &page));

    auto* categorie = new SearchSelectField(QStringLiteral("Catégorie"), &page);
    // The item is supplied before its id is selected, so "c1" already has the label "Boissons" to
    // refer to.
    categorie->definirItems({{QStringLiteral("c1"), QStringLiteral("Boissons")}});
    categorie->definirIdSelectionne(QStringLiteral("c1"));
    colonne->addWidget(categorie);
    // Left without items or selection to show the empty state beside the filled one.
    auto* ville = new SearchSelectField(QStringLiteral("Ville"), &page);
    colonne->addWidget(ville);

    // Created without a parent; addLayout() below hands it to the column.
    auto* ligneCode = new QHBoxLayout;
    auto* code = new AppTextField(QStringLiteral("Code-barres"), &page);
    // Stretch 1 gives the field the spare width, while the button keeps its own and sits at the
    // bottom of the row.
    ligneCode->addWidget(code, 1);
    ligneCode->addWidget(new BarcodeScanButton(&page), 0, Qt::AlignBottom);
    colonne->addLayout(ligneCode);

    // The period is fixed to March 2024 rather than derived from today's date.
    colonne->addWidget(
        new SelecteurPeriode(Horloge::systeme(), QDate(2024, 3, 1), QDate(2024, 3, 31), true, &page));

    auto* liste = new ListSearchField(QStringLiteral("Rechercher un article"), &page);
    liste->definirElements<QString>(
        {QStringLiteral("Café moulu"), QStringLiteral("Crème brûlée"), QStringLiteral("Thé vert")},
        [](const QString& s) { return s; },
        [](const QList<QString>& retenus) {
            // The view is built without a parent, so whoever calls this function has to adopt it.
            auto* vue = new QListWidget;
            vue->addItems(retenus);
            return vue;
        });
    liste->setMinimumHeight(150);
    // The only stretch in the column: the list takes the height the other controls leave, never
    // less than the 150 px set above.
    colonne->addWidget(liste, 1);

    auto* boutons = new QHBoxLayout;
    boutons->addWidget(new PrimaryButton(
        QStringLiteral("Enregistrer"), [] {}, &page));
    boutons->addWidget(new SecondaryButton(
        QStringLiteral("Annuler"), [] {}, &page));
    boutons->addWidget(new AccentButton(
        QStringLiteral("Accepter"), [] {}, &page));
    // No action, so it appears disabled, next to three buttons whose empty lambdas keep them
    // enabled.
    boutons->addWidget(new PrimaryButton(QStringLiteral("Inactif"), nullptr, &page));
    colonne->addLayout(boutons);

    page.show();
    // The capture waits until the window system has exposed the page.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QString chemin = capturerEcran(&page, QStringLiteral("formulaire_kit"));
    QVERIFY(!chemin.isEmpty());
    // QFileInfo reports size 0 for a file that does not exist, so this also catches a path
    // returned without a file behind it.
    QVERIFY(QFileInfo(chemin).size() > 0);
}

QTEST_MAIN(TestCaptureFormulaire)
#include "test_capture_formulaire.moc"
