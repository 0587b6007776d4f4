/*
 * Ties a shop reading to a period. ChoixPeriode holds the period, the chips pass choices to it,
 * and its appliquee signal starts a new _charger(); the base class then calls actualiserEntete(),
 * which copies the period back into the header.
 */
#include "app/presentation/widgets/ecrans/ecran_lecture_periode.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/agenda/puces_periode.h"
#include "app/presentation/widgets/champs/choix_periode.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"

namespace
{

// An invalid date, such as a bound not set, gives a dash; 5 March 2024 gives "05/03/2024".
QString date(const QDate& jour)
{
    return jour.isValid() ? jour.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("—");
}

} // namespace

EcranLecturePeriode::EcranLecturePeriode(Conteneur& conteneur,
                                         const QString& titre,
                                         QString messageErreur,
                                         QString suffixePeriode,
                                         QWidget* parent)
    : EcranLectureBoutique(conteneur, titre, std::move(messageErreur), Actualisation::sans, parent)
    , m_suffixePeriode(std::move(suffixePeriode))
{
    // Created here rather than with the header, which exists only once access is granted, so
    // periode() is valid from construction on. The explicit this-> reaches the accessor, as the
    // constructor's parameter hides its name.
    m_periode = new ChoixPeriode(
        PeriodePredefinie::mois,
        [this] { return this->conteneur().lire(horlogeProvider)->maintenantDateTime().date(); }, this);
    connect(m_periode, &ChoixPeriode::appliquee, this, [this] { lancerDetache(_charger(), this); });
}

EcranLecturePeriode::~EcranLecturePeriode() = default;

void EcranLecturePeriode::construireEntete(QVBoxLayout* colonne, QWidget* parent)
{
    m_puces = new PucesPeriode(m_periode->periode(), parent);
    connect(m_puces, &PucesPeriode::choisie, m_periode, &ChoixPeriode::appliquer);
    colonne->addWidget(m_puces);
    m_textePeriode =
        texteEcran(QString(), QStringLiteral("periodeTexte"), AppTextStyles::texteCourant(), parent);
    colonne->addWidget(m_textePeriode);
}

// Relies on construireEntete() having run, which the base class ensures by building the header
// before any content. With bounds 1 and 31 March 2024 the text reads "Du 01/03/2024 au
// 31/03/2024", then the suffix.
void EcranLecturePeriode::actualiserEntete()
{
    m_puces->definirChoisie(m_periode->periode());
    m_textePeriode->setText(QStringLiteral("Du ") + date(m_periode->debut()) + QStringLiteral(" au ") +
                            date(m_periode->fin()) + m_suffixePeriode);
}
