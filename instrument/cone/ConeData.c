/*
 * Per-ring light-source coordinates of the four cone types (see sdk/lumetra_cone.h for the
 * geometry). Each cone is a straight truncated cone: inner radius Yref at its reference
 * plane and half-angle alpha. Its rings sit where, on the 7.8 mm design sphere at the
 * design working distance, they reflect into the camera at equally spaced heights; the
 * ring positions are worked out here from that rule, so the table cannot drift from it.
 */
#include "lumetra_cone.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

typedef struct ConeDesign
{
    const char* type;
    int rings;
    double yRef_mm;   /* inner radius at the reference plane */
    double alpha_deg; /* half-angle of the cone */
    double hFirst_mm; /* design reflection height of ring 1 */
    double hLast_mm;  /* design reflection height of ring N */
} ConeDesign;

static const ConeDesign kCones[] = {
    {"1", 16, 3.0, 28.0, 0.45, 3.30},
    {"2", 16, 4.0, 32.0, 0.60, 4.50},
    {"3", 32, 3.5, 30.0, 0.35, 4.30},
    {"4", 32, 4.0, 30.0, 0.30, 4.50},
};

static const double kDesignRadius_mm = 7.8;
static const double kDesignDistance_mm = 60.0;

static const ConeDesign* findCone(const char* type)
{
    if (!type)
        return NULL;
    for (size_t i = 0; i < sizeof kCones / sizeof kCones[0]; ++i)
        if (strcmp(kCones[i].type, type) == 0)
            return &kCones[i];
    return NULL;
}

/*
 * Ring source of a design height h: the ray leaving the camera direction reflected at the
 * sphere point (h, sag) makes the angle 2*theta with the axis (theta the normal's angle);
 * the source is where that ray meets the cone surface Y = yRef + (D - Z) tan(alpha).
 * Returns w, the distance of the source from the reference plane towards the eye.
 */
static void designRing(const ConeDesign* c, double h, double* w_mm, double* y_mm)
{
    const double theta = asin(h / kDesignRadius_mm);
    const double sag = kDesignRadius_mm - sqrt(kDesignRadius_mm * kDesignRadius_mm - h * h);
    const double ta = tan(c->alpha_deg * M_PI / 180.0);
    const double dirZ = cos(2.0 * theta), dirY = sin(2.0 * theta);
    /* point (Z = -sag, Y = h) + t * dir on the cone line */
    const double t = (c->yRef_mm + (kDesignDistance_mm + sag) * ta - h) / (dirY + dirZ * ta);
    const double z = -sag + t * dirZ;
    *w_mm = kDesignDistance_mm - z;
    *y_mm = h + t * dirY;
}

EXPORT void CarregaDadosCone(TDadosCone* data, const char* coneType, double z0)
{
    if (!data)
        return;
    memset(data, 0, sizeof *data);
    const ConeDesign* c = findCone(coneType);
    if (!c || !isfinite(z0))
        return;

    double w[LUMETRA_CONE_CAPACITY] = {0}, y[LUMETRA_CONE_CAPACITY] = {0};
    for (int r = 0; r < c->rings; ++r) {
        const double h = c->hFirst_mm + r * (c->hLast_mm - c->hFirst_mm) / (c->rings - 1);
        designRing(c, h, &w[r], &y[r]);
        if (z0 - w[r] <= 0.0)
            return; /* the eye would sit inside the cone: no usable data */
    }

    double* zs = calloc(LUMETRA_CONE_CAPACITY, sizeof(double));
    double* ys = calloc(LUMETRA_CONE_CAPACITY, sizeof(double));
    if (!zs || !ys) {
        free(zs);
        free(ys);
        return;
    }
    for (int r = 0; r < c->rings; ++r) {
        zs[r] = z0 - w[r];
        ys[r] = y[r];
    }
    data->Z = zs;
    data->Y = ys;
    data->Count = c->rings;
    data->Capacity = LUMETRA_CONE_CAPACITY;
}

EXPORT void LiberaDadosCone(TDadosCone* data)
{
    if (!data)
        return;
    free(data->Z);
    free(data->Y);
    memset(data, 0, sizeof *data);
}

EXPORT int32_t ConeDataVersion(void)
{
    return LUMETRA_CONE_ABI_VERSION;
}
