"""What the runs are checked against, each a module runnable with
`python3 -m zapata.references.NAME` (tools/ on PYTHONPATH):

    lamb         the strip on an elastic half-space (Lamb's problem), and
                 Flamant's static settlement
    strata       the strip on strata over a half-space
    box          the static settlement of the model's elastic box (series)
    edges        one set of answers on grids of one domain, the two edges
    rigid_strip  the rigid strip on the half-space: its compliance
    layered      the rigid and the flexible strip on strata over a half-space
                 or a rigid base
"""
