/*
 * Formats a date through PdfGenerationService, so both give the same text.
 */
#include "app/core/services/pdf_generation_service.h"
#include "app/presentation/screens/commande_sur_place_screen.h"

QString dateJetonSurPlace(const QDateTime& date)
{
    return PdfGenerationService::_formaterDate(date);
}
