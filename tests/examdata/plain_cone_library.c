/* A cone-data library written to the bare contract: CarregaDadosCone fills the record's two
 * arrays and nothing else, and there is no LiberaDadosCone. 32 sources for every type. */
#include <stdlib.h>

typedef struct PlainRecord
{
    double* Z;
    double* Y;
} PlainRecord;

__attribute__((visibility("default"))) void CarregaDadosCone(PlainRecord* data, const char* coneType,
                                                             double z0)
{
    (void)coneType;
    data->Z = malloc(32 * sizeof(double));
    data->Y = malloc(32 * sizeof(double));
    for (int r = 0; r < 32; ++r) {
        data->Z[r] = z0 - 20.0 - 0.5 * r;
        data->Y[r] = 4.0 + 0.6 * r;
    }
}
