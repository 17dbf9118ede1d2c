#pragma once

#include "filter.h"

class QImage;

// "Morlify": turns the hue of every coloured pixel by value/400 of a turn and
// raises its saturation and brightness to the power (1 - value/100)/2, in the
// HSV model; grey pixels keep their colour. Every result pixel is opaque.
class MorlifyFilter : public Filter
{
    Q_OBJECT

public:
    explicit MorlifyFilter(QObject* parent);
    ~MorlifyFilter() override;

    // Which code does the pixel work: the fastest the processor supports, the
    // eight-pixel AVX2 code even where wider vector code would run (the
    // portable code where the processor lacks AVX2), or the portable scalar
    // code that the vector code must match byte for byte. Only Fastest
    // builds the tables of a new value with vector code.
    enum class Code { Fastest, Avx2, Portable };

    // Applies to every later apply() and run(); Code::Fastest until then.
    void setCode(Code code);

    // The pixel work for the value of its one parameter (1 to 100). Reports
    // each row to `progress`; false when cancelled.
    bool apply(const QImage& source, QImage& result, const FilterSettings& settings,
               const ProgressCallback& progress) const override;

private:
    Code code = Code::Fastest;
};
