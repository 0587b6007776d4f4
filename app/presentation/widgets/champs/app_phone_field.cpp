/*
 * Edits a phone number as a country and a local part, and joins the two again on demand. The
 * initial value is split before the signals are connected, so filling the inputs emits nothing.
 * The index in the drop-down is also the index in AppCountry::liste(): the items must keep that
 * order, with nothing inserted or sorted, or the wrong dialling code would be used.
 */
#include "app/presentation/widgets/champs/app_phone_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/champs/libelle_champ.h"
#include "app/presentation/widgets/reference/drapeau_pays.h"

namespace
{

struct EtatInitial {
    qsizetype pays = 0;
    QString numero;
};

EtatInitial etatInitial(const AppCountry& paysInitial, const QString& valeurInitiale)
{
    const QList<AppCountry>& liste = AppCountry::liste();
    // indexOf gives -1 for a country that is not in the list; the maximum turns that into 0, the
    // first country.
    EtatInitial etat{std::max<qsizetype>(liste.indexOf(paysInitial), 0), QString()};
    const QString valeur = valeurInitiale.trimmed();
    if (valeur.isEmpty()) {
        return etat;
    }
    for (qsizetype i = 0; i < liste.size(); ++i) {
        // The first match in list order wins, even over the initial country when both share a
        // code. With the code "+33", "+33 612345678" gives the number "612345678".
        if (valeur.startsWith(liste.at(i).indicatif)) {
            return {i, valeur.mid(liste.at(i).indicatif.size()).trimmed()};
        }
    }
    return etat;
}

} // namespace

AppPhoneField::AppPhoneField(const AppCountry& paysInitial, const QString& valeurInitiale, QWidget* parent)
    : QWidget(parent)
{
    QLabel* titre = nullptr;
    auto* disposition = dispositionChamp(this, QStringLiteral("Téléphone"), &titre);

    auto* ligne = new QHBoxLayout;
    ligne->setSpacing(8);
    m_pays = new QComboBox(this);
    m_pays->setObjectName(QStringLiteral("pays"));
    for (const AppCountry& pays : AppCountry::liste()) {
        m_pays->addItem(texteDrapeau(pays) + u' ' + pays.indicatif);
    }
    ligne->addWidget(m_pays);
    m_numero = new QLineEdit(this);
    m_numero->setObjectName(QStringLiteral("numero"));
    m_numero->setPlaceholderText(QStringLiteral("Numéro"));
    m_numero->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    ligne->addWidget(m_numero, 1);
    disposition->addLayout(ligne);
    titre->setBuddy(m_numero);

    const EtatInitial etat = etatInitial(paysInitial, valeurInitiale);
    m_pays->setCurrentIndex(int(etat.pays));
    m_numero->setText(etat.numero);

    // textChanged also fires for changes made by code, not just for typing.
    connect(m_numero, &QLineEdit::textChanged, this, [this] { emit numeroModifie(numeroComplet()); });
    connect(m_pays, &QComboBox::currentIndexChanged, this, [this] { emit numeroModifie(numeroComplet()); });
}

const AppCountry& AppPhoneField::paysSelectionne() const
{
    // at() needs a valid index, so the country list must not be empty.
    return AppCountry::liste().at(m_pays->currentIndex());
}

QString AppPhoneField::numeroComplet() const
{
    // An empty number gives the dialling code alone, not an empty string.
    return paysSelectionne().indicatif + m_numero->text().trimmed();
}
