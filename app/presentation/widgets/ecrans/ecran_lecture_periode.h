#pragma once

#include <QPointer>

#include "app/presentation/widgets/ecrans/ecran_lecture_boutique.h"

class ChoixPeriode;
class PucesPeriode;
class QLabel;

// A shop-figures screen over a period: the chips ("periodeJour" … "periodePersonnalisee"), from the month,
// and "Du … au …" then the suffix ("periodeTexte") head the content; each choice loads again.
class EcranLecturePeriode : public EcranLectureBoutique
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EcranLecturePeriode)

public:
    ~EcranLecturePeriode() override;

    ChoixPeriode& periode() const { return *m_periode; }

protected:
    EcranLecturePeriode(Conteneur& conteneur,
                        const QString& titre,
                        QString messageErreur,
                        QString suffixePeriode,
                        QWidget* parent);

    void construireEntete(QVBoxLayout* colonne, QWidget* parent) override;
    void actualiserEntete() override;

private:
    ChoixPeriode* m_periode = nullptr;
    QString m_suffixePeriode;
    QPointer<PucesPeriode> m_puces;
    QPointer<QLabel> m_textePeriode;
};
