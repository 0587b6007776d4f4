/*
 * Shows one message at a time over the bottom of its parent, then hides it when a single-shot
 * timer ends. The parent's resize events, seen through an event filter, keep it in place.
 */
#include "platform/ui/barre_message.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

BarreMessage::BarreMessage(QWidget* parent)
    : QWidget(parent)
    , m_texte(new QLabel(this))
    , m_minuterie(new QTimer(this))
{
    setObjectName(QStringLiteral("barreMessage"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    m_texte->setObjectName(QStringLiteral("texteBarreMessage"));
    m_texte->setWordWrap(true);
    auto* disposition = new QHBoxLayout(this);
    disposition->setContentsMargins(16, 10, 16, 10);
    disposition->addWidget(m_texte);
    m_minuterie->setSingleShot(true);
    connect(m_minuterie, &QTimer::timeout, this, &BarreMessage::masquer);
    // The parent is used without a test, so it must not be null.
    parent->installEventFilter(this);
    hide();
}

void BarreMessage::afficher(const QString& texte, Genre genre, int dureeMs)
{
    m_genre = genre;
    m_texte->setText(texte);
    const char* fond = genre == Genre::Erreur ? "#C62828" : genre == Genre::Succes ? "#2E7D32" : "#323232";
    setStyleSheet(QStringLiteral("#barreMessage { background: %1; border-radius: 6px; } "
                                 "#texteBarreMessage { color: white; }")
                      .arg(QLatin1String(fond)));
    // Placed after the text is set, because the height depends on how the text wraps.
    placer();
    show();
    raise();
    // Restarting the timer gives a replacing message its full duration.
    m_minuterie->start(dureeMs);
}

void BarreMessage::masquer()
{
    m_minuterie->stop();
    // masquee() is emitted only if the bar was visible, so a second call is silent.
    if (isVisible()) {
        hide();
        emit masquee();
    }
}

QString BarreMessage::texte() const
{
    return isVisible() ? m_texte->text() : QString();
}

bool BarreMessage::eventFilter(QObject* objet, QEvent* evenement)
{
    if (objet == parent() && evenement->type() == QEvent::Resize) {
        placer();
    }
    return QWidget::eventFilter(objet, evenement);
}

void BarreMessage::placer()
{
    auto* p = parentWidget();
    const int marge = 16;
    // A parent 1000 wide gives a bar of 640 at x = 180; one 500 wide gives 468 at x = 16. Below 32
    // the width stops at 0.
    const int largeur = qMax(0, qMin(p->width() - 2 * marge, 640));
    const int hauteur = heightForWidth(largeur) > 0 ? heightForWidth(largeur) : sizeHint().height();
    setGeometry((p->width() - largeur) / 2, p->height() - hauteur - marge, largeur, hauteur);
}

void afficherMessage(QWidget* depuis, const QString& texte, BarreMessage::Genre genre, int dureeMs)
{
    if (!depuis) {
        return;
    }
    QWidget* fenetre = depuis->window();
    // Only direct children of the window count, so a bar nested in an inner view is not reused.
    auto* barre = fenetre->findChild<BarreMessage*>(QString(), Qt::FindDirectChildrenOnly);
    if (!barre) {
        barre = new BarreMessage(fenetre);
    }
    barre->afficher(texte, genre, dureeMs);
}
