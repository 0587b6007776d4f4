/*
 * Paints a calendar of one week or one month, with weeks starting on Sunday, and turns clicks into
 * chosen days. joursAffiches() is the base: painting, hit testing, height and the state of the
 * arrows derive from its list, which holds whole weeks. Changes of focus or format end in
 * mettreAJourEntete(), which brings the header, the minimum height and the painting up to date.
 * Selection, disabled days and events are asked of the callbacks in m_options, which may be empty;
 * call rafraichir() when their answers change.
 */
#include "app/presentation/widgets/agenda/calendrier_agenda.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace
{

// Painting, hit testing and the size hint share these heights in pixels, so a change here keeps
// the three in step.
constexpr int hauteurEntete = 44;
constexpr int hauteurJours = 24;
constexpr int hauteurCase = 52;
const QColor bleu(0xFF1E3A8A);
const QColor jaune(0xFFF2B705);
// The order must match dimanche(), which makes Sunday the first column.
const QStringList initiales{QStringLiteral("D"), QStringLiteral("L"), QStringLiteral("M"),
                            QStringLiteral("M"), QStringLiteral("J"), QStringLiteral("V"),
                            QStringLiteral("S")};

// The Sunday on or before the day.
QDate dimanche(const QDate& jour)
{
    // Qt numbers days from 1 for Monday to 7 for Sunday. The remainder turns Sunday into 0, so it
    // stays in place, while a Wednesday goes back 3 days.
    return jour.addDays(-(jour.dayOfWeek() % 7));
}

} // namespace

// The bounds are read from m_options because options has been moved from, so m_options must be
// declared before m_focus in the class. The clamp also needs premier to be no later than dernier.
CalendrierAgenda::CalendrierAgenda(Options options, QDate focus, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_focus(std::clamp(focus, m_options.premier, m_options.dernier))
{
    setObjectName(QStringLiteral("calendrierAgenda"));
    auto* entete = new QHBoxLayout;
    entete->setContentsMargins(8, 4, 8, 0);
    m_precedent = new QPushButton(QStringLiteral("‹"), this);
    m_precedent->setObjectName(QStringLiteral("precedent"));
    m_suivant = new QPushButton(QStringLiteral("›"), this);
    m_suivant->setObjectName(QStringLiteral("suivant"));
    m_titre = new QLabel(this);
    m_titre->setObjectName(QStringLiteral("titreCalendrier"));
    m_titre->setAlignment(Qt::AlignCenter);
    m_boutonFormat = new QPushButton(this);
    m_boutonFormat->setObjectName(QStringLiteral("boutonFormat"));
    entete->addWidget(m_precedent);
    entete->addWidget(m_titre, 1);
    entete->addWidget(m_boutonFormat);
    entete->addWidget(m_suivant);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addLayout(entete);
    // Pushes the header to the top; the space below is left to paintEvent().
    colonne->addStretch(1);
    connect(m_precedent, &QPushButton::clicked, this, [this] { deplacer(-1); });
    connect(m_suivant, &QPushButton::clicked, this, [this] { deplacer(1); });
    connect(m_boutonFormat, &QPushButton::clicked, this,
            [this] { definirFormat(m_format == Format::Semaine ? Format::Mois : Format::Semaine); });
    mettreAJourEntete();
}

// A day outside the allowed period is brought back to the nearest bound. surJour is not called
// here: it reports clicks alone.
void CalendrierAgenda::definirFocus(const QDate& jour)
{
    m_focus = std::clamp(jour, m_options.premier, m_options.dernier);
    mettreAJourEntete();
}

void CalendrierAgenda::definirFormat(Format format)
{
    m_format = format;
    // The number of rows depends on the format, so the parent layout has to ask for the size hint
    // again.
    updateGeometry();
    mettreAJourEntete();
}

QList<QDate> CalendrierAgenda::joursAffiches() const
{
    QList<QDate> jours;
    if (m_format == Format::Semaine) {
        const QDate debut = dimanche(m_focus);
        for (int i = 0; i < 7; ++i)
            jours.append(debut.addDays(i));
        return jours;
    }
    const QDate premierDuMois(m_focus.year(), m_focus.month(), 1);
    const QDate fin = premierDuMois.addMonths(1).addDays(-1);
    // Runs past the end of the month until the last week is full. A 31-day month starting on a
    // Saturday has 6 days before it, 37 in all, and is completed to 42, or six rows; a 28-day
    // February starting on a Sunday stays at four.
    for (QDate d = dimanche(premierDuMois); d <= fin || jours.size() % 7 != 0; d = d.addDays(1))
        jours.append(d);
    return jours;
}

int CalendrierAgenda::points(const QDate& jour) const
{
    // At most four dots are drawn, however many events the day has; without a callback there are
    // none.
    return m_options.evenements ? std::min(4, m_options.evenements(jour)) : 0;
}

void CalendrierAgenda::rafraichir()
{
    update();
}

QSize CalendrierAgenda::sizeHint() const
{
    const int rangees = static_cast<int>(joursAffiches().size() / 7);
    // A week needs 44 + 24 + 52 = 120 pixels, a month of six rows 44 + 24 + 312 = 380.
    return {420, hauteurEntete + hauteurJours + rangees * hauteurCase};
}

QRect CalendrierAgenda::grille() const
{
    return QRect(0, hauteurEntete + hauteurJours, width(),
                 static_cast<int>(joursAffiches().size() / 7) * hauteurCase);
}

void CalendrierAgenda::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal largeur = width() / 7.0;
    p.setPen(QColor(0xFF6B7280));
    for (int i = 0; i < 7; ++i)
        p.drawText(QRectF(i * largeur, hauteurEntete, largeur, hauteurJours), Qt::AlignCenter, initiales[i]);
    const QList<QDate> jours = joursAffiches();
    const QRect zone = grille();
    for (int i = 0; i < jours.size(); ++i) {
        const QDate& jour = jours[i];
        // Integer division gives the row and the remainder the column: index 9 falls in row 1,
        // column 2.
        const QRectF cas(i % 7 * largeur, zone.top() + i / 7 * hauteurCase, largeur, hauteurCase);
        const QPointF centre(cas.center().x(), cas.top() + 18);
        const bool selectionne = m_options.estSelectionne && m_options.estSelectionne(jour);
        // A selected day has a solid disc and today a faint one; for the others the disc is fully
        // transparent.
        QColor fond = bleu;
        if (!selectionne)
            fond.setAlphaF(jour == m_options.aujourdhui ? 0.3 : 0.0);
        p.setPen(Qt::NoPen);
        p.setBrush(fond);
        p.drawEllipse(centre, 15, 15);
        // Applies to the month format alone, since a week may straddle two months. Such days are
        // greyed but can still be chosen if estChoisissable() allows them.
        const bool horsMois = m_format == Format::Mois && jour.month() != m_focus.month();
        p.setPen(selectionne ? Qt::white
                             : QColor(horsMois || !estChoisissable(jour) ? 0xFF9CA3AF : 0xFF111827));
        p.drawText(QRectF(centre.x() - 15, centre.y() - 15, 30, 30), Qt::AlignCenter,
                   QString::number(jour.day()));
        const int n = points(jour);
        p.setPen(Qt::NoPen);
        p.setBrush(jaune);
        // Centres the row of dots under the number: two dots sit at -4 and 4 pixels, three at -8,
        // 0 and 8.
        for (int k = 0; k < n; ++k)
            p.drawEllipse(QPointF(centre.x() + (k - (n - 1) / 2.0) * 8, cas.top() + 42), 2.5, 2.5);
    }
}

void CalendrierAgenda::mousePressEvent(QMouseEvent* evenement)
{
    const QRect zone = grille();
    const QPoint pos = evenement->position().toPoint();
    if (!zone.contains(pos))
        return;
    // The same real column width as in paintEvent(), so a click lands on the day drawn there; the
    // cap keeps the column from passing 6.
    const int colonne = std::min(6, static_cast<int>(pos.x() / (width() / 7.0)));
    const int rangee = (pos.y() - zone.top()) / hauteurCase;
    const QList<QDate> jours = joursAffiches();
    const int index = rangee * 7 + colonne;
    if (index < 0 || index >= jours.size())
        return;
    const QDate jour = jours[index];
    if (!estChoisissable(jour))
        return;
    // The focus moves before the callback, so surJour already finds the calendar on the new day.
    // The update() after it repaints with whatever estSelectionne then answers.
    definirFocus(jour);
    if (m_options.surJour)
        m_options.surJour(jour);
    update();
}

// Both bounds are included; without an estDesactive callback, each day between them can be chosen.
bool CalendrierAgenda::estChoisissable(const QDate& jour) const
{
    return jour >= m_options.premier && jour <= m_options.dernier &&
           !(m_options.estDesactive && m_options.estDesactive(jour));
}

void CalendrierAgenda::deplacer(int sens)
{
    // addMonths() falls back to the last day of a shorter month: 31 January moves to the end of
    // February, and the next step starts from there.
    const QDate cible = m_format == Format::Semaine ? m_focus.addDays(7 * sens) : m_focus.addMonths(sens);
    definirFocus(cible);
}

void CalendrierAgenda::mettreAJourEntete()
{
    const QList<QDate> jours = joursAffiches();
    // The title follows the focused day, also when the week shown spans two months.
    m_titre->setText(QLocale(QLocale::French).standaloneMonthName(m_focus.month()) + QLatin1Char(' ') +
                     QString::number(m_focus.year()));
    // The button names the format it switches to, not the current one.
    m_boutonFormat->setText(m_format == Format::Semaine ? m_options.libelleMois : m_options.libelleSemaine);
    // An arrow stays enabled while allowed days remain beyond those shown; once the bound itself
    // is visible, it is disabled.
    m_precedent->setEnabled(jours.first() > m_options.premier);
    m_suivant->setEnabled(jours.last() < m_options.dernier);
    // Set again each time because months differ in their number of rows, and the layout knows
    // nothing of the painted grid.
    setMinimumHeight(sizeHint().height());
    update();
}
