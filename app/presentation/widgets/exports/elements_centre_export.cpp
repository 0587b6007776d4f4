/*
 * Adds two blocks to a column given by the caller: a period selector that writes the chosen dates
 * back through the caller's pointers, and a titled card whose collapsible section receives
 * buttons. The selector consults the export flow before accepting a choice, so it leaves the dates
 * alone while an export runs.
 */
#include "app/presentation/widgets/exports/elements_centre_export.h"

#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/disposition/section_repliable.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/exports/flux_export.h"
#include "app/presentation/widgets/money/selecteur_periode.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"

SelecteurPeriode* ajouterPeriodeExport(Conteneur& conteneur,
                                       FluxExport* flux,
                                       QDateTime* debut,
                                       QDateTime* fin,
                                       QWidget* contenu,
                                       QLayout* colonne)
{
    colonne->addWidget(texteEcran(QStringLiteral("Période"), QStringLiteral("titrePeriode"),
                                  AppTextStyles::sousTitre(), contenu));
    auto* selecteur =
        new SelecteurPeriode(*conteneur.lire(horlogeProvider), debut->date(), fin->date(), true, contenu);
    selecteur->setObjectName(QStringLiteral("selecteurPeriode"));
    QObject::connect(selecteur, &SelecteurPeriode::periodeChoisie, flux,
                     [flux, selecteur, debut, fin](QDate premier, QDate dernier) {
                         // Returning here skips definirPeriode as well, so the period given to the
                         // selector stays in step with *debut and *fin. Both ends are midnights:
                         // for 1 to 31 March, *fin is 31 March at 00:00, the start of that day.
                         if (flux->enCours())
                             return;
                         *debut = QDateTime(premier, QTime(0, 0));
                         *fin = QDateTime(dernier, QTime(0, 0));
                         selecteur->definirPeriode(premier, dernier);
                     });
    colonne->addWidget(selecteur);
    return selecteur;
}

QVBoxLayout* carteGroupeExport(int index, QString titre, bool ouvert, QWidget* contenu, QLayout* colonne)
{
    auto* carte = new QFrame(contenu);
    carte->setObjectName(QStringLiteral("carteGroupeExport"));
    carte->setStyleSheet(
        QStringLiteral("QFrame#carteGroupeExport { background: white; border-radius: 12px; }"));
    auto* interieur = new QVBoxLayout(carte);
    interieur->setContentsMargins(12, 8, 12, 12);
    const QString nom = QStringLiteral("groupeExport%1").arg(index);
    // "&" would mark a shortcut letter in a button's text.
    QVBoxLayout* boutons = sectionRepliable(nom, titre.replace(u'&', QStringLiteral("&&")), carte, interieur);
    boutons->setSpacing(8);
    // The section's button is looked up by the name just passed to sectionRepliable, so it has to
    // exist inside carte under that name. Checking it is what opens the section.
    if (ouvert)
        carte->findChild<QToolButton*>(nom)->setChecked(true);
    colonne->addWidget(carte);
    return boutons;
}
