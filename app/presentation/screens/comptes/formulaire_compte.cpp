/*
 * Gathers what the account forms share: a main button that turns into a progress bar while work
 * runs, message lines, text links, and the wording of failures. BoutonOuProgression also submits
 * the form on Enter, sending every key route through valider so that it obeys the same conditions.
 * Message lines are created hidden by ligneMessage and then driven by definirMessage alone.
 */
#include "app/presentation/screens/comptes/formulaire_compte.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/services/echec_reseau.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/values/erreur.h"
#include "platform/values/texte_erreur.h"

// The order of insertion matters: the button is page 0 and the bar page 1, the indexes used by
// definirOccupe and occupe.
BoutonOuProgression::BoutonOuProgression(const QString& libelle,
                                         std::function<void()> action,
                                         QWidget* parent)
    : QWidget(parent)
{
    m_pile = new QStackedLayout(this);
    m_pile->setContentsMargins(0, 0, 0, 0);
    m_bouton = new PrimaryButton(libelle, std::move(action), this);
    m_bouton->setObjectName(QStringLiteral("boutonPrincipal"));
    m_pile->addWidget(m_bouton);

    auto* cadre = new QWidget(this);
    auto* disposition = new QVBoxLayout(cadre);
    disposition->setContentsMargins(0, 0, 0, 0);
    m_indicateur = new QProgressBar(cadre);
    m_indicateur->setObjectName(QStringLiteral("indicateurOccupe"));
    m_indicateur->setRange(0, 0);
    m_indicateur->setTextVisible(false);
    m_indicateur->setMaximumHeight(6);
    disposition->addWidget(m_indicateur, 0, Qt::AlignVCenter);
    m_pile->addWidget(cadre);
}

void BoutonOuProgression::showEvent(QShowEvent* evenement)
{
    QWidget::showEvent(evenement);
    // The form around it is built by the time it shows.
    if (m_toucheEntreeReliee || !parentWidget())
        return;
    // Set once, since a second connection would call valider twice for one Enter. Fields added to
    // the parent after the first show are not linked.
    m_toucheEntreeReliee = true;
    for (QLineEdit* saisie : parentWidget()->findChildren<QLineEdit*>())
        connect(saisie, &QLineEdit::returnPressed, this, &BoutonOuProgression::valider);
    // A box to tick can be the form's last field (the acceptance of the terms).
    for (QCheckBox* caseACocher : parentWidget()->findChildren<QCheckBox*>())
        caseACocher->installEventFilter(this);
}

// Handles both the main Enter key and the keypad's. Returning true consumes the key, so it goes no
// further; other events keep their normal handling.
bool BoutonOuProgression::eventFilter(QObject* objet, QEvent* evenement)
{
    if (evenement->type() == QEvent::KeyPress) {
        const int touche = static_cast<QKeyEvent*>(evenement)->key();
        if (touche == Qt::Key_Return || touche == Qt::Key_Enter) {
            valider();
            return true;
        }
    }
    return QWidget::eventFilter(objet, evenement);
}

// Goes through click() so that Enter runs the very action of the button, and does nothing while
// the form is hidden, busy or disabled.
void BoutonOuProgression::valider()
{
    if (isVisible() && !occupe() && m_bouton->isEnabled())
        m_bouton->click();
}

void BoutonOuProgression::definirOccupe(bool occupe)
{
    m_pile->setCurrentIndex(occupe ? 1 : 0);
}

// The page shown is the state itself; no separate flag can drift from it.
bool BoutonOuProgression::occupe() const
{
    return m_pile->currentIndex() == 1;
}

QLabel* ligneMessage(const QString& nom, QRgb couleur, QWidget* parent)
{
    auto* ligne = new QLabel(parent);
    ligne->setObjectName(nom);
    ligne->setWordWrap(true);
    ligne->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(couleur)));
    ligne->setVisible(false);
    return ligne;
}

QPushButton* lienTexte(const QString& nom, const QString& texte, QWidget* parent)
{
    auto* lien = new QPushButton(texte, parent);
    lien->setObjectName(nom);
    lien->setFlat(true);
    lien->setCursor(Qt::PointingHandCursor);
    lien->setStyleSheet(
        QStringLiteral("QPushButton { border: none; color: %1; padding: 4px; }"
                       "QPushButton:disabled { color: %2; }")
            .arg(CouleursApp::nomCss(CouleursApp::primaire), CouleursApp::nomCss(CouleursApp::texteEstompe)));
    return lien;
}

// Blank input becomes no value: "   " gives nullopt, " ab " gives "ab".
std::optional<QString> saisieOptionnelle(const QString& saisie)
{
    const QString texte = saisie.trimmed();
    return texte.isEmpty() ? std::nullopt : std::optional<QString>(texte);
}

// No value hides the line and clears it; any value shows it, even an empty string.
void definirMessage(QLabel* ligne, const std::optional<QString>& texte)
{
    ligne->setText(texte.value_or(QString()));
    ligne->setVisible(texte.has_value());
    if (!texte)
        return;
    // In a scrolled form the message may stand below the window's edge: bring it into view once laid out.
    QPointer<QLabel> visible(ligne);
    // With the label as context, the call is dropped if the label is destroyed first. The walk
    // upwards stops at the nearest scroll area and does nothing if there is none.
    QTimer::singleShot(0, ligne, [visible] {
        for (QWidget* w = visible ? visible->parentWidget() : nullptr; w; w = w->parentWidget()) {
            if (auto* zone = qobject_cast<QScrollArea*>(w)) {
                zone->ensureWidgetVisible(visible);
                return;
            }
        }
    });
}

std::optional<QString> refusHorsLigne(Conteneur& conteneur)
{
    if (conteneur.lire(estEnLigneProvider)) {
        return std::nullopt;
    }
    return messageServeurInjoignable;
}

// Network failures are recognised first and use their own text. The exception must not be null,
// since rethrowing it is how its type is found.
QString descriptionEchec(std::exception_ptr erreur)
{
    if (std::optional<QString> reseau = messageEchecReseau(erreur)) {
        return *reseau;
    }
    // Decides the prefix: cloud errors get it unless the code is "permission-denied", other Erreur
    // exceptions get it too, and any remaining type goes without.
    bool systeme = false;
    try {
        std::rethrow_exception(erreur);
    } catch (const ErreurCloud& e) {
        // A permission refusal reads as the kit's French text alone, without "Exception: ".
        systeme = e.code() != QLatin1String("permission-denied");
    } catch (const Erreur&) {
        systeme = true;
    } catch (...) {
    }
    return (systeme ? QStringLiteral("Exception: ") : QString()) + texteErreur(erreur);
}
