/*
 * Supplies the pieces both agenda screens draw with: a cyclic colour palette, day tests made in
 * local time, and builders for the period texts and appointment cards. The functions keep no
 * state, so a screen decides which colour and extra lines a card gets, and the card builder takes
 * those lines over as its own children.
 */
#include "app/presentation/screens/agenda/agenda_commun.h"

#include <array>

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/data/models/agenda/app_indisponibilite.h"
#include "app/data/models/agenda/app_rdv.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"

QRgb couleurAgenda(int position)
{
    static constexpr std::array<QRgb, 6> palette{0xFF1E3A8A, 0xFFF2B705, 0xFF16A34A,
                                                 0xFFDC2626, 0xFF7C3AED, 0xFF0891B2};
    // The position must not be negative: -1 % 6 is -1, which the cast would turn into an index far
    // outside the array. Position 7 gives 1, the second colour.
    return palette[static_cast<std::size_t>(position % 6)];
}

bool memeJour(const QDateTime& instant, const QDate& jour)
{
    // Converted before the date is taken: 23:30 UTC on 3 March is already 4 March where local time
    // is one hour ahead.
    return instant.toLocalTime().date() == jour;
}

bool periodeDuJour(const AppIndisponibilite& periode, const QDate& jour)
{
    const QDate debut = periode.debutLocal().date();
    const QDate fin = periode.finLocal().date();
    // Hours play no part. From 3 March 14:00 to 5 March 10:00, the 3rd matches by its start, the
    // 5th by its end and the 4th by the last test.
    return debut == jour || fin == jour || (debut < jour && fin > jour);
}

QString heureMinute(const QDateTime& instant)
{
    return instant.toLocalTime().time().toString(QStringLiteral("HH:mm"));
}

QWidget* lignePeriodeAgenda(const QString& texte, QWidget* parent)
{
    auto* ligne = new QWidget(parent);
    auto* disposition = new QHBoxLayout(ligne);
    disposition->setContentsMargins(0, 0, 0, 0);
    auto* icone = new QLabel(ligne);
    icone->setPixmap(iconeApp(QStringLiteral("cercle_croix"), QColor(CouleursApp::erreur)).pixmap(16, 16));
    disposition->addWidget(icone);
    disposition->addWidget(
        texteEcran(texte, QStringLiteral("periodeAgenda"), AppTextStyles::texteCourant(), ligne), 1);
    return ligne;
}

QString textePeriodeAgenda(const QString& nom, const AppIndisponibilite& periode)
{
    // Only times are written, even for a period of several days, which is why the end can read
    // earlier than the start. A missing motif leaves out the parentheses altogether.
    return (nom.isEmpty() ? QStringLiteral("Indisponible") : nom + QStringLiteral(" indisponible")) +
           (periode.motif ? QStringLiteral(" (%1)").arg(*periode.motif) : QString()) + QStringLiteral(" — ") +
           heureMinute(periode.debutLocal()) + QStringLiteral(" à ") + heureMinute(periode.finLocal());
}

QWidget* carteRdvAgenda(const AppRdv& rdv,
                        const QColor& couleur,
                        bool signalerSurbooking,
                        const QList<QWidget*>& lignes,
                        QWidget* parent)
{
    auto* carte = new QWidget(parent);
    carte->setObjectName(QStringLiteral("ligneRdvAgenda"));
    // A plain QWidget subclass or container needs this to paint a style sheet background reliably;
    // the selector by object name keeps the white, rounded style off the card's children.
    carte->setAttribute(Qt::WA_StyledBackground);
    carte->setStyleSheet(
        QStringLiteral("QWidget#ligneRdvAgenda { background: white; border-radius: 12px; }"));
    carte->setProperty("couleur", couleur.name());
    auto* disposition = new QHBoxLayout(carte);
    disposition->setContentsMargins(12, 10, 12, 10);
    auto* barre = new QFrame(carte);
    barre->setObjectName(QStringLiteral("barreRdv"));
    barre->setFixedWidth(4);
    barre->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(couleur.name()));
    disposition->addWidget(barre);
    auto* colonne = new QVBoxLayout;
    auto* premiere = new QHBoxLayout;
    premiere->addWidget(texteEcran(heureMinute(rdv.dateHeure) + QStringLiteral(" — ") + rdv.nomService,
                                   QStringLiteral("heureServiceRdv"), AppTextStyles::texteCourant(), carte),
                        1);
    if (signalerSurbooking && rdv.surbooking) {
        auto* alerte = new QLabel(carte);
        alerte->setObjectName(QStringLiteral("alerteSurbooking"));
        alerte->setPixmap(
            iconeApp(QStringLiteral("triangle_alerte"), QColor(CouleursApp::erreur)).pixmap(16, 16));
        premiere->addWidget(alerte);
    }
    colonne->addLayout(premiere);
    for (QWidget* ligne : lignes) {
        // The caller created these lines under another parent; from here the card owns them and
        // deletes them with itself.
        ligne->setParent(carte);
        colonne->addWidget(ligne);
    }
    // A cancelled appointment that does not say by whom gets no line; a value other than "client"
    // reads as cancelled by the shop.
    if (rdv.statut == QLatin1String("annule") && rdv.annulePar) {
        QLabel* annulation =
            texteEcran(*rdv.annulePar == QLatin1String("client") ? QStringLiteral("Annulé par le client")
                                                                 : QStringLiteral("Annulé par la boutique"),
                       QStringLiteral("annulationRdv"),
                       AppTextStyles::texteLeger().avecCouleur(QColor(CouleursApp::erreur)), carte);
        QFont italique = annulation->font();
        italique.setItalic(true);
        annulation->setFont(italique);
        colonne->addWidget(annulation);
    }
    disposition->addLayout(colonne, 1);
    return carte;
}
