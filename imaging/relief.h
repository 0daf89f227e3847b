// Relief shading: lights an 8-bit height field with a Phong model and burns the result into a
// picture, which is how a tile gets its raised, bevelled rim.
#pragma once

#include "imaging/image.h"

// x grows to the right, y towards the top of the picture (against the row order), z towards the
// viewer.
struct Vector3 {
    double x;
    double y;
    double z;
};

double dot(const Vector3& u, const Vector3& v);
// Divides each component by the length; the vector must not be zero.
Vector3 normalise(const Vector3& v);

// Twelve doubles in this order; the directions are unit vectors pointing away from the surface.
struct LightModel {
    Vector3 lightDir;
    double lightIntensity;
    double ambientIntensity;
    double diffuseCoef;
    double specularCoef;
    double specularExponent;
    double ambientCoef;
    Vector3 viewDir;
};

// Light from the upper left and the front, seen from straight ahead; it lights a level surface
// to exactly shade 0, so flat areas of a picture stay untouched.
void defaultLightModel(LightModel& model);

// Brightness of a surface with the unit normal under the model (the default one when null).
double phongIntensity(const Vector3& normal, const LightModel* model = nullptr);

// value (0..255) darkened towards black for a negative shade or lightened towards white for a
// positive one; shade is -128..127 and 0 leaves the value unchanged.
int shadeByte(int value, int shade);

// Shades every target pixel (x, y) with x < heightMap.width and y < heightMap.height by the
// slope of the grey heightMap around sample (x, y); height steps are scaled by depth / 255.
// All colour bytes of a pixel are shaded alike and the alpha plane is left alone. The target
// must be at least as large as the height map; a map one sample wide or high has no slope
// across that axis.
void reliefShade(const Image& target, const Image& heightMap, double depth,
                 const LightModel* model = nullptr);
