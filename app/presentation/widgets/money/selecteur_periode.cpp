/*
 * Shows a date range on a button and lets the user pick another in a dialog. A click starts
 * ouvrirDialogue, a coroutine that opens the picker, waits for it to finish and emits
 * periodeChoisie if it was accepted. The emission does not change the box: the owner calls
 * definirPeriode to show the new range, which is also where the next picker starts.
 */
#include "app/presentation/widgets/money/selecteur_periode.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"

namespace
{

QLabel* icone(const QString& nom, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setPixmap(iconeApp(nom, QColor(CouleursApp::primaire)).pixmap(20, 20));
    // The labels lie over the button, so they let mouse events through for it to receive the
    // click.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

} // namespace

SelecteurPeriode::SelecteurPeriode(
    const Horloge& horloge, QDate debut, QDate fin, bool actif, QWidget* parent)
    : QWidget(parent)
    , m_horloge(horloge)
    , m_actif(actif)
{
    auto* disposition = new QHBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    auto* boite = new QPushButton(this);
    boite->setObjectName(QStringLiteral("boite"));
    boite->setAutoDefault(false);
    boite->setMinimumHeight(44);
    boite->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(CouleursApp::nomCss(CouleursApp::surface), CouleursApp::nomCss(CouleursApp::fond)));
    auto* contenu = new QHBoxLayout(boite);
    contenu->setContentsMargins(12, 10, 12, 10);
    contenu->addWidget(icone(QStringLiteral("calendrier"), boite));
    m_texte = new QLabel(boite);
    m_texte->setObjectName(QStringLiteral("textePeriode"));
    m_texte->setAttribute(Qt::WA_TransparentForMouseEvents);
    appliquerStyleTexte(m_texte, AppTextStyles::texteCourant());
    contenu->addWidget(m_texte, 1);
    contenu->addWidget(icone(QStringLiteral("fleche_bas"), boite));
    disposition->addWidget(boite);

    connect(boite, &QPushButton::clicked, this, [this] {
        // m_dialogue is set while a picker is open, which stops a second one from opening.
        if (m_actif && !m_dialogue) {
            lancerDetache(ouvrirDialogue(), this);
        }
    });
    definirPeriode(debut, fin);
}

void SelecteurPeriode::definirPeriode(QDate debut, QDate fin)
{
    m_debut = debut;
    m_fin = fin;
    const QString format = QStringLiteral("dd/MM/yyyy");
    m_texte->setText(debut.toString(format) + QStringLiteral(" → ") + fin.toString(format));
}

void SelecteurPeriode::definirActif(bool actif)
{
    m_actif = actif;
}

QString SelecteurPeriode::texte() const
{
    return m_texte->text();
}

QCoro::Task<> SelecteurPeriode::ouvrirDialogue()
{
    // The selector or the dialog can be destroyed during the wait, so both are checked through a
    // QPointer before a member is touched.
    QPointer<SelecteurPeriode> moi(this);
    const QDate premiere(2020, 1, 1);
    const QDate derniere = m_horloge.maintenantDateTime().date().addDays(365);
    QPointer<DialogueIntervalleDates> dialogue =
        new DialogueIntervalleDates(m_debut, m_fin, premiere, derniere, this);
    m_dialogue = dialogue;
    dialogue->open();
    const int resultat = co_await qCoro(dialogue.data(), &QDialog::finished);
    if (!moi || !dialogue) {
        co_return;
    }
    const QDate debut = dialogue->debut();
    const QDate fin = dialogue->fin();
    // Cleared before the signal, so a slot already sees dialogue() as null and a click can open a
    // new picker.
    m_dialogue.clear();
    dialogue->deleteLater();
    if (resultat == QDialog::Accepted) {
        // Nothing reads the selector's members after this, so the slots may change its range or
        // state freely.
        emit periodeChoisie(debut, fin);
    }
}
