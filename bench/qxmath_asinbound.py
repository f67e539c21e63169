# The two figures behind the quick arcsine's error bound in
# foundation/qxmath.cpp, worked out to 200 bits (python3-mpmath): over the
# intervals |t - j/256| <= 2^-9 of every table point, the sum of the
# terms c2 u^2 .. cn u^n and that of the terms past u^n, each in absolute
# value and relative to the least asin(t) of the interval (relative to t
# at j = 0, where the terms start at u^3), for the degrees n = 7 to 9.
#   python3 bench/qxmath_asinbound.py
from mpmath import mp, mpf, asin, sqrt, log
mp.prec = 200
h = mpf(2)**-9
# The Taylor coefficients of asin at a, by the recurrence qxmath.cpp uses.
def coeffs(a, K=60):
    w = 1 - a*a
    g = [1/sqrt(w)]
    for k in range(0, K):
        gk1 = ((2*k+1)*a*g[k] + k*(g[k-1] if k>0 else 0)) / (w*(k+1))
        g.append(gk1)
    c = [asin(a)] + [g[k]/(k+1) for k in range(K)]
    return c
for n in (7, 8, 9):
  worstM = worstT = 0
  for j in range(0, 129):
    a = mpf(j)/256
    c = coeffs(a)
    if j == 0:
        # relative to y >= t, |u| = t <= h
        M = sum(abs(c[k])*h**(k-1) for k in range(2, n+1))
        T = sum(abs(c[k])*h**(k-1) for k in range(n+1, 60))
    else:
        ymin = asin(a - h)
        M = sum(abs(c[k])*h**k for k in range(2, n+1)) / ymin
        T = sum(abs(c[k])*h**k for k in range(n+1, 60)) / ymin
    worstM = max(worstM, M); worstT = max(worstT, T)
  print(n, "M/y <= 2^%.2f" % float(log(worstM, 2)), "trunc/y <= 2^%.2f" % float(log(worstT, 2)))
